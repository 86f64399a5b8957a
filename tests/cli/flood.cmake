qv_test(test_cli_flood SOURCES cli/test_cli_flood.cpp LIBS qvcore NEEDS quorvex-cli quorvex-card)
