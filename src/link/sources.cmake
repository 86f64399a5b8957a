target_sources(qvcore PRIVATE
  link/framecodec.cpp link/framecodec.h
  link/transport.cpp link/transport.h
)
