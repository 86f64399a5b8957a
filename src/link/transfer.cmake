target_sources(qvcore PRIVATE
  link/transfer.cpp link/transfer.h
)
