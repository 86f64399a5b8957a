qv_test(test_faults_app SOURCES app/test_faults_app.cpp app/mainformfixture.h LIBS qvui NEEDS quorvex-card)
