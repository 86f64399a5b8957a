qv_test(test_cli_project SOURCES cli/test_cli_project.cpp LIBS qvcore NEEDS quorvex-cli)
