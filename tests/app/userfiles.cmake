qv_test(test_userfiles SOURCES app/test_userfiles.cpp LIBS qvcore)
