# What every window shares: message boxes with their test seam, UI fonts, the pair grid layout,
# Qt's own translations, the kept window geometry and the tables that tie language rows to controls.
target_sources(qvui PRIVATE
  ui/messages.cpp ui/messages.h
  ui/named.h
  ui/pairgrid.cpp ui/pairgrid.h
  ui/uifonts.cpp ui/uifonts.h
  ui/qttranslation.cpp ui/qttranslation.h
  ui/windowsettings.cpp ui/windowsettings.h
  ui/sentmark.cpp ui/sentmark.h
  ui/windowtexts.cpp ui/windowtexts.h
)
