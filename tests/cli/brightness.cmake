qv_test(test_cli_brightness SOURCES cli/test_cli_brightness.cpp link/ptypeer.h LIBS qvcore util NEEDS quorvex-cli quorvex-card)
