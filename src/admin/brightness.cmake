# The brightness rules and the brightness dialog.
target_sources(qvcore PRIVATE
  admin/brightness.cpp admin/brightness.h
)
target_sources(qvui PRIVATE
  admin/ui/brightnessdialog.cpp admin/ui/brightnessdialog.h
)
