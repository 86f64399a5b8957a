qv_test(test_cli_flash SOURCES cli/test_cli_flash.cpp LIBS qvcore NEEDS quorvex-cli quorvex-card)
