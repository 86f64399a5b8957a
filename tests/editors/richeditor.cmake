qv_test(test_richprogram SOURCES editors/test_richprogram.cpp LIBS qvcore)
qv_test(test_richeditor SOURCES editors/test_richeditor.cpp LIBS qvui)
target_include_directories(test_richeditor PRIVATE ${PROJECT_SOURCE_DIR}/tests/app)
