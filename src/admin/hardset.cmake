# The screen-parameter dialog.
target_sources(qvui PRIVATE
  admin/ui/hardset.cpp admin/ui/hardset.h
)
