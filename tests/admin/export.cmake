qv_test(test_exportfile SOURCES admin/test_exportfile.cpp LIBS qvcore)
qv_test(test_usbwizard SOURCES admin/test_usbwizard.cpp app/mainformfixture.h LIBS qvui)
