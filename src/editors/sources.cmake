target_sources(qvcore PRIVATE
  editors/documentformat.cpp editors/documentformat.h
  editors/formatstream.cpp editors/formatstream.h
  editors/cardfonts.cpp editors/cardfonts.h
  editors/pagelayout.cpp editors/pagelayout.h
  editors/nesting.cpp editors/nesting.h
  editors/htmlimport.cpp editors/htmlimport.h
  editors/userfiles.cpp editors/userfiles.h
)
