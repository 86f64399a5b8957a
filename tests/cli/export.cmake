qv_test(test_cli_export SOURCES cli/test_cli_export.cpp LIBS qvcore NEEDS quorvex-cli)
