target_sources(qvcore PRIVATE
  editors/documentformat.cpp editors/documentformat.h
  editors/cardfonts.cpp editors/cardfonts.h
  editors/pagelayout.cpp editors/pagelayout.h
)
