qv_test(test_texteditor SOURCES editors/test_texteditor.cpp LIBS qvui NEEDS quorvex-cli)
target_include_directories(test_texteditor PRIVATE ${PROJECT_SOURCE_DIR}/tests/app)
