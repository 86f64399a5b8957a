# Image programs and the GIF window.
target_sources(qvcore PRIVATE
  editors/imageprogram.cpp editors/imageprogram.h
  editors/gifframes.cpp editors/gifframes.h
)
target_sources(qvui PRIVATE
  editors/ui/pictureview.cpp editors/ui/pictureview.h
  editors/ui/imageeditor.cpp editors/ui/imageeditor.h
  editors/ui/gifeditor.cpp editors/ui/gifeditor.h
)
