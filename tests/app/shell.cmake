qv_test(test_namingdialogs SOURCES app/test_namingdialogs.cpp LIBS qvui)
qv_test(test_mainform SOURCES app/test_mainform.cpp app/mainformfixture.h LIBS qvui)
qv_test(test_mainform_language SOURCES app/test_mainform_language.cpp app/mainformfixture.h LIBS qvui)
qv_test(test_mainform_settings SOURCES app/test_mainform_settings.cpp app/mainformfixture.h LIBS qvui)
