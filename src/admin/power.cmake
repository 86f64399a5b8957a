# The power schedule and the alarm text: their rules, and their dialogs.
target_sources(qvcore PRIVATE
  admin/powerschedule.cpp admin/powerschedule.h
  admin/alarmtext.cpp admin/alarmtext.h
)
target_sources(qvui PRIVATE
  admin/ui/tabletexts.cpp admin/ui/tabletexts.h
  admin/ui/settingwidgets.cpp admin/ui/settingwidgets.h
  admin/ui/powerdialog.cpp admin/ui/powerdialog.h
  admin/ui/alarmdialog.cpp admin/ui/alarmdialog.h
)
