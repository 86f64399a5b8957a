qv_test(test_cli_ports SOURCES cli/test_cli_ports.cpp LIBS qvcore NEEDS quorvex-cli quorvex-card)
