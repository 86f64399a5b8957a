qv_test(test_powerrules SOURCES admin/test_powerrules.cpp LIBS qvcore)
