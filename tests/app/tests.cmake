qv_test(test_slotmodel SOURCES app/test_slotmodel.cpp LIBS qvcore)
qv_test(test_projectstore SOURCES app/test_projectstore.cpp LIBS qvcore)
qv_test(test_texts SOURCES app/test_texts.cpp LIBS qvcore)
