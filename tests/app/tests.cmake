qv_test(test_texts SOURCES app/test_texts.cpp LIBS qvcore)
qv_test(test_windowtexts SOURCES app/test_windowtexts.cpp app/mainformfixture.h LIBS qvui)
