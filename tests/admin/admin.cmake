qv_test(test_payloads SOURCES admin/test_payloads.cpp LIBS qvcore)
qv_test(test_adminreplies SOURCES admin/test_adminreplies.cpp link/ptypeer.h LIBS qvcore util)
