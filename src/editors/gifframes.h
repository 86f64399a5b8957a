#pragma once

#include "editors/userfiles.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

namespace qv {

// An animation's frames are all kept decoded: together at most this many pixels (256 MB), and
// never more than kMaxGifFrames of them.
inline constexpr qint64 kMaxGifPixels = 64LL * 1024 * 1024;
inline constexpr int kMaxGifFrames = 1000;

// The frames of the GIF file `path` in order, each the whole picture as it shows at that frame.
// A file that is not a GIF, is cut short, or fails at any frame yields no frames at all (and the
// problem): half an animation is not listed as if it were the whole.
bool ReadGifFrames(const QString& path, QList<QImage>* frames, FileProblem* problem);

// The name of frame `index` of the window with tag `tag`: the two numbers without a separator and
// ".jpg" ("-10.jpg" for frame 0 of a new program).
QString GifFrameFileName(int tag, int index);

// Writes every frame as a JPEG file named by GifFrameFileName into `folder`; the paths written are
// appended to `written`. Stops at the first file that cannot be written.
bool WriteGifFrameFiles(const QList<QImage>& frames, const QString& folder, int tag, QStringList* written,
                        FileProblem* problem);

} // namespace qv
