qv_test(test_exportfile SOURCES admin/test_exportfile.cpp LIBS qvcore)
