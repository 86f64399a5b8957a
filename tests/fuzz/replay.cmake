# Each fuzz target built as a plain program that runs its seed corpus and every former crash input
# once (fuzz/regressions/<target>/), so the targets keep compiling without clang and a fault they
# found stays fixed.
foreach(qv_fuzz_name frames card document store picture export ports)
  qv_test(fuzz_replay_${qv_fuzz_name}
          SOURCES ${PROJECT_SOURCE_DIR}/fuzz/fuzz_${qv_fuzz_name}.cpp ${PROJECT_SOURCE_DIR}/fuzz/replay.cpp
          LIBS qvcore)
  target_compile_definitions(fuzz_replay_${qv_fuzz_name} PRIVATE
    QVFUZZ_CORPUS="${PROJECT_SOURCE_DIR}/fuzz/corpus/fuzz_${qv_fuzz_name}"
    QVFUZZ_REGRESSIONS="${PROJECT_SOURCE_DIR}/fuzz/regressions/fuzz_${qv_fuzz_name}")
endforeach()

# The generator of the seed corpora (run by hand, its output committed): fuzz_seeds fuzz/corpus
add_executable(fuzz_seeds EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/fuzz/seeds.cpp)
target_link_libraries(fuzz_seeds PRIVATE qvcore)
target_include_directories(fuzz_seeds PRIVATE ${PROJECT_SOURCE_DIR}/tests)
