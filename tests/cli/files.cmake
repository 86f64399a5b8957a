qv_test(test_cli_files SOURCES cli/test_cli_files.cpp LIBS qvcore NEEDS quorvex-cli)
