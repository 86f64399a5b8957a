qv_test(test_badinput SOURCES app/test_badinput.cpp LIBS qvui)
target_include_directories(test_badinput PRIVATE ${PROJECT_SOURCE_DIR}/tests/app)
