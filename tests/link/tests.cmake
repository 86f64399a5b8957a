qv_test(test_framecodec SOURCES link/test_framecodec.cpp LIBS qvcore)
qv_test(test_transports SOURCES link/test_transports.cpp link/ptypeer.h LIBS qvcore util)
qv_test(test_dispatcher SOURCES link/test_dispatcher.cpp LIBS qvcore)
qv_test(test_commands SOURCES link/test_commands.cpp LIBS qvcore)
# The receiver compiled into the test itself with the standard library's bounds assertions, so an
# index past RxBuffer stops the test even where AddressSanitizer cannot see it (inside the object).
qv_test(test_framefuzz SOURCES link/test_framefuzz.cpp ${PROJECT_SOURCE_DIR}/src/link/framecodec.cpp
        LIBS quorvex_common Qt6::Core)
target_include_directories(test_framefuzz PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_compile_definitions(test_framefuzz PRIVATE _GLIBCXX_ASSERTIONS)
qv_test(test_probe SOURCES link/test_probe.cpp link/ptypeer.h LIBS qvcore util)
qv_test(test_linkui SOURCES link/test_linkui.cpp link/ptypeer.h LIBS qvui util)
qv_test(test_cardjobs SOURCES link/test_cardjobs.cpp link/ptypeer.h LIBS qvcore util)
