qv_test(test_clock SOURCES admin/test_clock.cpp LIBS qvcore)
qv_test(test_clockdialog SOURCES admin/test_clockdialog.cpp link/ptypeer.h app/mainformfixture.h LIBS qvui util)
qv_test(test_clockstartup SOURCES admin/test_clockstartup.cpp app/mainformfixture.h LIBS qvui)
