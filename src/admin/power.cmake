# The power schedule and the alarm text: their rules, and their dialogs.
target_sources(qvcore PRIVATE
  admin/powerschedule.cpp admin/powerschedule.h
  admin/alarmtext.cpp admin/alarmtext.h
)
