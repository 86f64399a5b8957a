qv_test(test_storedamage SOURCES store/test_storedamage.cpp LIBS qvcore)
