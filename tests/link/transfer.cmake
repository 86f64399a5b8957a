qv_test(test_transfer SOURCES link/test_transfer.cpp LIBS qvcore)
