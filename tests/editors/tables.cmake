qv_test(test_tablecommands SOURCES editors/test_tablecommands.cpp LIBS qvcore)
qv_test(test_tabledialog SOURCES editors/test_tabledialog.cpp LIBS qvui)
qv_test(test_pagetables SOURCES editors/test_pagetables.cpp LIBS qvcore)
