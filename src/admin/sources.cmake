target_sources(qvcore PRIVATE
  admin/payloads.cpp admin/payloads.h
  admin/downloads.cpp admin/downloads.h
  admin/replies.cpp admin/replies.h
  admin/screenparams.cpp admin/screenparams.h
  admin/cardpanel.cpp admin/cardpanel.h
  admin/numbering.cpp admin/numbering.h
  admin/deletion.cpp admin/deletion.h
)
# How the administration dialogs send their commands and hear the card's answers.
target_sources(qvui PRIVATE
  admin/ui/dialogcommands.cpp admin/ui/dialogcommands.h
)
