target_sources(qvcore PRIVATE
  admin/payloads.cpp admin/payloads.h
  admin/downloads.cpp admin/downloads.h
  admin/replies.cpp admin/replies.h
)
