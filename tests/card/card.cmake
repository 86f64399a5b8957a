qv_test(test_virtualcard SOURCES card/test_virtualcard.cpp card/cardframes.h LIBS qvcore)
qv_test(test_ledrenderer SOURCES card/test_ledrenderer.cpp card/cardframes.h LIBS qvcore)
qv_test(test_virtualcardtransport SOURCES card/test_virtualcardtransport.cpp card/cardframes.h LIBS qvcore)
qv_test(test_virtualscreen SOURCES card/test_virtualscreen.cpp card/cardframes.h LIBS qvui)
