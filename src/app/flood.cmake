# A talkative line: the memory of quorvex-cli and of the application, and how soon a menu opens,
# while a virtual card floods the line. Prints figures; never run by the test suite.
if(QUORVEX_BENCH)
  add_executable(bench_flood ${PROJECT_SOURCE_DIR}/bench/bench_flood.cpp)
  target_link_libraries(bench_flood PRIVATE qvui)
  add_dependencies(bench_flood quorvex-card quorvex-cli)
endif()
