qv_test(test_framecodec SOURCES link/test_framecodec.cpp LIBS qvcore)
qv_test(test_transports SOURCES link/test_transports.cpp link/ptypeer.h LIBS qvcore util)
qv_test(test_dispatcher SOURCES link/test_dispatcher.cpp LIBS qvcore)
qv_test(test_commands SOURCES link/test_commands.cpp LIBS qvcore)
