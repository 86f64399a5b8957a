qv_test(test_brightness SOURCES admin/test_brightness.cpp link/ptypeer.h app/mainformfixture.h card/cardframes.h LIBS qvui util)
