# Application shell: main window, card tree, naming dialogs, localisation, settings and access code.
target_sources(qvcore PRIVATE
  app/languagetable.cpp app/languagetable.h
  app/startoptions.cpp app/startoptions.h
  app/mnemonics.cpp app/mnemonics.h
)
target_sources(qvui PRIVATE
  app/mainform_tree.cpp app/mainform_language.cpp app/mainform_commands.cpp
  app/appforms.cpp app/appforms.h
  app/commandguide.cpp app/commandguide.h
  app/namingdialogs.cpp app/namingdialogs.h
  app/settingsdialogs.cpp app/settingsdialogs.h
  app/uifonts.cpp app/uifonts.h
  app/qttranslation.cpp app/qttranslation.h
  app/windowsettings.cpp app/windowsettings.h
)

if(QUORVEX_BENCH)
  find_package(benchmark REQUIRED)
  add_executable(bench_startup ${PROJECT_SOURCE_DIR}/bench/bench_startup.cpp)
  target_include_directories(bench_startup PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(bench_startup PRIVATE qvui benchmark::benchmark)
endif()
