qv_test(test_projectstore SOURCES store/test_projectstore.cpp LIBS qvcore)
qv_test(test_slotmodel SOURCES store/test_slotmodel.cpp LIBS qvcore)
qv_test(test_languagetable SOURCES store/test_languagetable.cpp LIBS qvcore)
