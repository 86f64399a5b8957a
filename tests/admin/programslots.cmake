qv_test(test_programslots SOURCES admin/test_programslots.cpp LIBS qvui)
