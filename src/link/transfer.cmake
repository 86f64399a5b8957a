target_sources(qvcore PRIVATE
  link/transfer.cpp link/transfer.h
  link/transferservice.cpp link/transferservice.h
)
target_sources(qvui PRIVATE
  link/ui/sendallform.cpp link/ui/sendallform.h
)

if(QUORVEX_BENCH)
  add_executable(bench_transfer ${PROJECT_SOURCE_DIR}/bench/bench_transfer.cpp)
  target_link_libraries(bench_transfer PRIVATE qvcore)
  add_dependencies(bench_transfer quorvex-card quorvex-cli)
endif()

# Many signs at once through quorvex-cli: prints figures, never run by the test suite.
if(QUORVEX_BENCH)
  add_executable(bench_fleet ${PROJECT_SOURCE_DIR}/bench/bench_fleet.cpp)
  target_link_libraries(bench_fleet PRIVATE qvcore)
  add_dependencies(bench_fleet quorvex-card quorvex-cli)
endif()
