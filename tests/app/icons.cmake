qv_test(test_commandicons SOURCES app/test_commandicons.cpp app/mainformfixture.h LIBS qvui)
