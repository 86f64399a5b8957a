qv_test(test_flood_app SOURCES app/test_flood_app.cpp app/mainformfixture.h LIBS qvui NEEDS quorvex-card)
