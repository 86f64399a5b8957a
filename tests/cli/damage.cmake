qv_test(test_cli_damage SOURCES cli/test_cli_damage.cpp LIBS qvcore NEEDS quorvex-cli quorvex-card)
