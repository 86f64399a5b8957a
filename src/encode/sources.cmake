target_sources(qvcore PRIVATE
  encode/dotmatrix.cpp encode/dotmatrix.h
  encode/dotkernels.cpp encode/dotkernels.h
  encode/blocklayout.h
  encode/programstream.cpp encode/programstream.h
  encode/cardtext.cpp encode/cardtext.h
  encode/textscreens.cpp encode/textscreens.h
  encode/playrule.h
  encode/sentstate.cpp encode/sentstate.h
)

if(QUORVEX_BENCH)
  find_package(benchmark REQUIRED)
  add_executable(bench_encode ${PROJECT_SOURCE_DIR}/bench/bench_encode.cpp)
  target_link_libraries(bench_encode PRIVATE qvcore benchmark::benchmark)
endif()
