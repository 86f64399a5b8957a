qv_test(test_cli_faults SOURCES cli/test_cli_faults.cpp LIBS qvcore NEEDS quorvex-cli quorvex-card)
