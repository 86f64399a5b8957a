qv_test(test_portguard SOURCES link/test_portguard.cpp link/ptypeer.h LIBS qvui util NEEDS quorvex-cli quorvex-card)
