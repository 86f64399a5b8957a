qv_test(test_documentformat SOURCES editors/test_documentformat.cpp LIBS qvcore)
qv_test(test_pagelayout SOURCES editors/test_pagelayout.cpp LIBS qvcore)
qv_test(test_userfiles SOURCES editors/test_userfiles.cpp LIBS qvcore)
