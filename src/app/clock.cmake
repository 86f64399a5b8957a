# The toolbar's "较时" command.
target_sources(qvui PRIVATE
  app/clockcommands.cpp app/clockcommands.h
)
