# The toolbar's "自动关机" and "报警信息" commands.
target_sources(qvui PRIVATE
  app/powercommands.cpp app/powercommands.h
)
