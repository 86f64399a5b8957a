qv_test(test_cli_project SOURCES cli/test_cli_project.cpp LIBS qvcore NEEDS quorvex-cli)
qv_test(test_cli_link SOURCES cli/test_cli_link.cpp LIBS qvcore util NEEDS quorvex-cli)
