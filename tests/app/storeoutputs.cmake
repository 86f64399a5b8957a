qv_test(test_storeoutputs SOURCES app/test_storeoutputs.cpp LIBS qvcore NEEDS quorvex quorvex-cli quorvex-card)
