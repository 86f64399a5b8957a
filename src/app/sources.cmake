target_sources(qvui PRIVATE
  app/mainform.cpp app/mainform.h
)
