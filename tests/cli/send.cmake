qv_test(test_cli_send SOURCES cli/test_cli_send.cpp LIBS qvcore NEEDS quorvex-cli quorvex-card)
qv_test(test_cli_admin SOURCES cli/test_cli_admin.cpp LIBS qvcore NEEDS quorvex-cli quorvex-card)
qv_test(test_cli_fleet SOURCES cli/test_cli_fleet.cpp LIBS qvcore NEEDS quorvex-cli quorvex-card)
