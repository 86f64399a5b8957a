# The toolbar's "亮度" command.
target_sources(qvui PRIVATE
  app/brightnesscommands.cpp app/brightnesscommands.h
)
