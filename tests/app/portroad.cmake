qv_test(test_portroad SOURCES app/test_portroad.cpp app/mainformfixture.h LIBS qvui NEEDS quorvex-card)
