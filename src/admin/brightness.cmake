# The brightness rules.
target_sources(qvcore PRIVATE
  admin/brightness.cpp admin/brightness.h
)
