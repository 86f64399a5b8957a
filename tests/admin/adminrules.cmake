qv_test(test_adminrules SOURCES admin/test_adminrules.cpp LIBS qvcore)
