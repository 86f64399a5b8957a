qv_test(test_virtualcard SOURCES card/test_virtualcard.cpp card/cardframes.h LIBS qvcore)
