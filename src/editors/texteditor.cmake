target_sources(qvcore PRIVATE
  editors/textprogram.cpp editors/textprogram.h
)
target_sources(qvui PRIVATE
  editors/ui/editorhost.h
  editors/ui/settingcontrols.h
  editors/ui/texteditor.cpp editors/ui/texteditor.h editors/ui/editortexts.h
)
target_sources(qvui PRIVATE
  app/appservices.cpp app/appservices.h
  app/panelcheck.cpp app/panelcheck.h
)
target_sources(qvcore PRIVATE
  editors/richprogram.cpp editors/richprogram.h
)
target_sources(qvui PRIVATE
  editors/ui/richeditor.cpp editors/ui/richeditor.h
)
