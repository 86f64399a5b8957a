qv_test(test_texts SOURCES app/test_texts.cpp LIBS qvcore)
