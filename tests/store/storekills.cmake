qv_test(test_storekills SOURCES store/test_storekills.cpp LIBS qvcore)
