# Application shell: main window, card tree, naming dialogs, settings and access code, start options.
target_sources(qvui PRIVATE
  app/startoptions.cpp app/startoptions.h
  app/mnemonics.cpp app/mnemonics.h
  app/mainform_tree.cpp app/programnode.cpp app/programnode.h app/mainform_language.cpp app/mainform_commands.cpp
  app/appforms.cpp app/appforms.h
  app/commandguide.cpp app/commandguide.h
  app/namingdialogs.cpp app/namingdialogs.h app/apptexts.h
  app/settingsdialogs.cpp app/settingsdialogs.h
)

if(QUORVEX_BENCH)
  add_executable(bench_startup ${PROJECT_SOURCE_DIR}/bench/bench_startup.cpp)
  target_include_directories(bench_startup PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(bench_startup PRIVATE qvui Qt6::Sql)
endif()

# The window icon, the same drawing the desktop shows.
qt_add_resources(quorvex appicon
  PREFIX /icons
  BASE ${PROJECT_SOURCE_DIR}/data/icons
  FILES ${PROJECT_SOURCE_DIR}/data/icons/org.quorvex.Quorvex.svg
)
