qv_test(test_flash SOURCES admin/test_flash.cpp admin/flashcard.h LIBS qvcore)
