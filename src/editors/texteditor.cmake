target_sources(qvcore PRIVATE
  editors/textprogram.cpp editors/textprogram.h
)
target_sources(qvui PRIVATE
  editors/editorhost.h
  editors/texteditor.cpp editors/texteditor.h
)
target_sources(qvui PRIVATE
  app/appservices.cpp app/appservices.h
)
