qv_test(test_powerrules SOURCES admin/test_powerrules.cpp LIBS qvcore)
qv_test(test_powerdialogs SOURCES admin/test_powerdialogs.cpp link/ptypeer.h app/mainformfixture.h LIBS qvui util)
