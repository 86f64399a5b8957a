qv_test(test_dotmatrix SOURCES encode/test_dotmatrix.cpp LIBS qvcore)
qv_test(test_programstream SOURCES encode/test_programstream.cpp LIBS qvcore)
qv_test(test_cli_encode SOURCES encode/test_cli_encode.cpp LIBS qvcore NEEDS quorvex-cli)
qv_test(test_cardtext SOURCES encode/test_cardtext.cpp LIBS qvcore)
