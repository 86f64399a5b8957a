qv_test(test_cli_power SOURCES cli/test_cli_power.cpp LIBS qvcore NEEDS quorvex-cli quorvex-card)
