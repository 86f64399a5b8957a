target_sources(qvcore PRIVATE
  link/transfer.cpp link/transfer.h
  link/transferservice.cpp link/transferservice.h
)
target_sources(qvui PRIVATE
  link/sendallform.cpp link/sendallform.h
)
