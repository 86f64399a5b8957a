qv_test(test_clock SOURCES admin/test_clock.cpp LIBS qvcore)
