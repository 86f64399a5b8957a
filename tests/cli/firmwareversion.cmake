qv_test(test_cli_firmwareversion SOURCES cli/test_cli_firmwareversion.cpp link/ptypeer.h LIBS qvcore util NEEDS quorvex-cli quorvex-card)
