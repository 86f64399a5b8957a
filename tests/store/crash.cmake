# The store after a writer died at each point it touched the disk: SQLite's file layer is wrapped
# in the writer, so the test links SQLite itself (the same library Qt's driver loads).
find_package(SQLite3 REQUIRED)
qv_test(test_storecrash SOURCES store/test_storecrash.cpp LIBS qvcore SQLite::SQLite3)
