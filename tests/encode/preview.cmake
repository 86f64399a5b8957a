qv_test(test_transition SOURCES encode/test_transition.cpp LIBS qvcore)
qv_test(test_previewplayer SOURCES encode/test_previewplayer.cpp LIBS qvcore)
qv_test(test_previewform SOURCES encode/test_previewform.cpp LIBS qvui)
