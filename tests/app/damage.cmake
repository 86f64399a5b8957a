qv_test(test_damage_app SOURCES app/test_damage_app.cpp app/mainformfixture.h LIBS qvui)
