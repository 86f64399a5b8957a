# The USB export file: a header of the card's settings and a record of every program block.
target_sources(qvcore PRIVATE
  admin/exportfile.cpp admin/exportfile.h
)
