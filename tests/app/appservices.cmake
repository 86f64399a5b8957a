qv_test(test_appservices SOURCES app/test_appservices.cpp LIBS qvui)
target_include_directories(test_appservices PRIVATE ${PROJECT_SOURCE_DIR}/tests/app)
qv_test(test_windowfit SOURCES app/test_windowfit.cpp app/mainformfixture.h LIBS qvui)
qv_test(test_startoptions SOURCES app/test_startoptions.cpp LIBS quorvex_common Qt6::Core NEEDS quorvex)
