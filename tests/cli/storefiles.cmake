qv_test(test_cli_storeschema SOURCES cli/test_cli_storeschema.cpp LIBS qvcore NEEDS quorvex-cli)
qv_test(test_cli_storelock SOURCES cli/test_cli_storelock.cpp LIBS qvcore NEEDS quorvex-cli)
