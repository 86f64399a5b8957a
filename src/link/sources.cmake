target_sources(qvcore PRIVATE
  link/framecodec.cpp link/framecodec.h
  link/transport.cpp link/transport.h
  link/commands.cpp link/commands.h
  link/replydispatcher.cpp link/replydispatcher.h
  link/serialtransport.cpp link/serialtransport.h
  link/ports.cpp link/ports.h
  link/link.cpp link/link.h
  link/cardjob.cpp link/cardjob.h
  link/commandjob.cpp link/commandjob.h
  link/testcomthread.cpp link/testcomthread.h
  link/tracetext.cpp link/tracetext.h
  link/portlock.cpp link/portlock.h
  link/portguard.cpp link/portguard.h
  link/lateanswers.cpp link/lateanswers.h
)

target_sources(qvui PRIVATE
  link/ui/sendbutton.cpp link/ui/sendbutton.h
  link/ui/tterm.cpp link/ui/tterm.h
  link/ui/tcommuf.cpp link/ui/tcommuf.h link/ui/linktexts.h
)

if(QUORVEX_BENCH)
  find_package(benchmark REQUIRED)
  add_executable(bench_link ${PROJECT_SOURCE_DIR}/bench/bench_link.cpp)
  target_link_libraries(bench_link PRIVATE qvcore benchmark::benchmark util)
endif()
