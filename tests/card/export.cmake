qv_test(test_cardexport SOURCES card/test_cardexport.cpp LIBS qvcore NEEDS quorvex-card)
