target_sources(qvcore PRIVATE
  app/projectstore.cpp app/projectstore.h app/storetypes.h
  app/cardsize.cpp app/cardsize.h
  app/names.cpp app/names.h
  app/slotmodel.cpp app/slotmodel.h
  app/storelock.cpp app/storelock.h
  app/storelocation.cpp app/storelocation.h
  app/uitext.cpp app/uitext.h
  app/userfiles.cpp app/userfiles.h
)
qt_add_resources(qvcore qvdata
  PREFIX /
  BASE ${PROJECT_SOURCE_DIR}
  FILES
    ${PROJECT_SOURCE_DIR}/data/schema.sql
    ${PROJECT_SOURCE_DIR}/data/effects.tsv
    ${PROJECT_SOURCE_DIR}/data/texts_main.tsv
    ${PROJECT_SOURCE_DIR}/data/texts_editors.tsv
    ${PROJECT_SOURCE_DIR}/data/texts_code.tsv
)

target_sources(qvui PRIVATE
  app/mainform.cpp app/mainform.h
  app/messages.cpp app/messages.h
  app/pairgrid.cpp app/pairgrid.h
)
