qv_test(test_transfer SOURCES link/test_transfer.cpp LIBS qvcore)
qv_test(test_transfer_card SOURCES link/test_transfer_card.cpp LIBS qvui NEEDS quorvex-card)
target_include_directories(test_transfer_card PRIVATE ${PROJECT_SOURCE_DIR}/tests/app)
qv_test(test_sentblocks SOURCES link/test_sentblocks.cpp LIBS qvcore)
