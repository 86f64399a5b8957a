qv_test(test_languages SOURCES app/test_languages.cpp LIBS qvui)
target_include_directories(test_languages PRIVATE ${PROJECT_SOURCE_DIR}/tests/app)
