# The program-number and program-deletion dialogs.
target_sources(qvui PRIVATE
  admin/ui/programslots.cpp admin/ui/programslots.h
)
