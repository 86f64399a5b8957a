qv_test(test_htmlimport SOURCES editors/test_htmlimport.cpp LIBS qvcore)
