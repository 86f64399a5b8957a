target_sources(qvcore PRIVATE
  editors/tablecommands.cpp editors/tablecommands.h
)
target_sources(qvui PRIVATE
  editors/ui/tabledialog.cpp editors/ui/tabledialog.h
)
