# The project store: the file's life, its statements, its value types and rules, and the texts of
# the three languages that everything above it shows.
target_sources(qvcore PRIVATE
  store/projectstore.cpp store/projectstore.h store/storetypes.h
  store/programstatements.cpp store/cataloguestatements.cpp store/sentblockstatements.cpp
  store/storefile.cpp store/storefile.h
  store/storeschema.cpp store/storeschema.h
  store/storerows.cpp store/storerows.h
  store/cardsize.cpp store/cardsize.h
  store/names.cpp store/names.h
  store/slotmodel.cpp store/slotmodel.h
  store/storelock.cpp store/storelock.h
  store/storefiles.cpp store/storefiles.h
  store/storelocation.cpp store/storelocation.h
  store/languagetable.cpp store/languagetable.h
  store/uitext.cpp store/uitext.h
  store/accesscode.cpp store/accesscode.h
  store/linkwords.cpp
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
    ${PROJECT_SOURCE_DIR}/data/text_corrections.tsv
)
