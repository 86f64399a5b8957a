# How long quorvex-cli takes from its start to its exit for commands of each kind. Prints figures;
# never run by the test suite.
if(QUORVEX_BENCH)
  add_executable(bench_clistart ${PROJECT_SOURCE_DIR}/bench/bench_clistart.cpp)
  target_link_libraries(bench_clistart PRIVATE Qt6::Core)
  add_dependencies(bench_clistart quorvex-cli)
endif()
