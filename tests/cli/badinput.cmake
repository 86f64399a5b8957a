qv_test(test_cli_badinput SOURCES cli/test_cli_badinput.cpp LIBS qvcore NEEDS quorvex-cli)
