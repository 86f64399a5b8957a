qv_test(test_imageprogram SOURCES editors/test_imageprogram.cpp LIBS qvcore)
qv_test(test_imageeditor SOURCES editors/test_imageeditor.cpp LIBS qvui)
target_include_directories(test_imageeditor PRIVATE ${PROJECT_SOURCE_DIR}/tests/app)
