# The virtual card reading a USB export file.
target_sources(qvcore PRIVATE
  card/exportload.cpp
)
