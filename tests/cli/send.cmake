qv_test(test_cli_send SOURCES cli/test_cli_send.cpp LIBS qvcore NEEDS quorvex-cli quorvex-card)
