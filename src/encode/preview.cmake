# The preview: transition arithmetic, LED view and playing order in the core; window and picture control in the UI.
target_sources(qvcore PRIVATE
  encode/transition.cpp encode/transition.h
  encode/ledview.cpp encode/ledview.h
  encode/previewplayer.cpp encode/previewplayer.h
)
target_sources(qvui PRIVATE
  encode/ui/pictureshow.cpp encode/ui/pictureshow.h
  encode/ui/previewform.cpp encode/ui/previewform.h
)
qt_add_resources(qvui qvpreview
  PREFIX /
  BASE ${PROJECT_SOURCE_DIR}
  FILES
    ${PROJECT_SOURCE_DIR}/data/images/black.png
)
