# Font-library and firmware downloads, and their controls on the screen-parameter dialog.
target_sources(qvcore PRIVATE
  admin/flashdownload.cpp admin/flashdownload.h
)
target_sources(qvui PRIVATE
  admin/ui/hardsetflash.cpp
)

if(QUORVEX_BENCH)
  add_executable(bench_flash ${PROJECT_SOURCE_DIR}/bench/bench_flash.cpp)
  target_link_libraries(bench_flash PRIVATE qvcore)
  add_dependencies(bench_flash quorvex-card)
endif()
