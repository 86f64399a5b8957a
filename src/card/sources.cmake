# The virtual controller card: protocol state, slot memory, LED renderer (core); its window (ui);
# and the standalone card for integration work.
target_sources(qvcore PRIVATE
  card/cardreceiver.cpp card/cardreceiver.h
  card/cardstate.h
  card/virtualcard.cpp card/virtualcard.h
  card/cardsettings.cpp
  card/ledrenderer.cpp card/ledrenderer.h
  card/ledplayer.cpp card/ledplayer.h
  card/carddump.cpp card/carddump.h
  card/virtualcardtransport.cpp card/virtualcardtransport.h
)
target_sources(qvui PRIVATE
  card/ui/virtualscreen.cpp card/ui/virtualscreen.h
)

add_executable(quorvex-card
  card/tool/main.cpp
  card/tool/cardoptions.cpp card/tool/cardoptions.h
  card/tool/cardline.cpp card/tool/cardline.h
  card/tool/linechatter.cpp card/tool/linechatter.h
)
target_link_libraries(quorvex-card PRIVATE qvcore)
