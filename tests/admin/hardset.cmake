qv_test(test_hardset SOURCES admin/test_hardset.cpp link/ptypeer.h app/mainformfixture.h LIBS qvui util)
