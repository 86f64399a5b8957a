qv_test(test_framecodec SOURCES link/test_framecodec.cpp LIBS qvcore)
