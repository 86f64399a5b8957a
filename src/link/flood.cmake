# What keeps the line's views bounded and the window answering while a line floods.
target_sources(qvcore PRIVATE
  link/updatethrottle.cpp link/updatethrottle.h
)
