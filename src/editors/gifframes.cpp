/*
 * Decodes every frame of a GIF file into memory under size and frame limits, and writes frames out
 * as JPEG files named by tag and index. ReadGifFrames reads the whole file under the picture file
 * cap, and checks the picture size and that the file is complete before it decodes a frame. It
 * hands back frames only when every frame decoded. WriteGifFrameFiles checks each output name
 * before it writes any file.
 */
#include "gifframes.h"

#include "editors/imageprogram.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>

namespace qv {

bool ReadGifFrames(const QString& path, QList<QImage>* frames, FileProblem* problem)
{
    frames->clear();
    QByteArray bytes;
    if (!ReadUserFile(path, MaxPictureFileBytes(), &bytes, problem))
        return false;
    // Fills in the problem for `path` and yields false, so each refusal below is one return.
    auto refuse = [&](FileProblem::Kind kind, const QString& reason = {}, qint64 limit = 0) {
        if (problem)
            *problem = FileProblem{kind, false, path, reason, limit};
        return false;
    };
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "gif");
    // The size comes from the GIF header, before any frame is decoded.
    const QSize size = reader.size();
    if (!size.isValid())
        return refuse(FileProblem::NotAPicture, reader.errorString());
    if (!PictureSizeAllowed(size))
        return refuse(FileProblem::PictureTooLarge, QStringLiteral("%1 × %2").arg(size.width()).arg(size.height()));
    if (!PictureFileComplete(bytes, "gif"))
        return refuse(FileProblem::PictureIncomplete);
    const qint64 pixels = qMax<qint64>(1, qint64(size.width()) * size.height());
    // Frames allowed for this size: a 1000 × 1000 GIF has 1,000,000 pixels, and 67108864 / 1000000
    // gives 67 frames. A 100 × 100 one would allow 6710, capped at 1000. The qMax keeps at least
    // one frame for any size.
    const int allowed = int(qMin<qint64>(kMaxGifFrames, qMax<qint64>(1, kMaxGifPixels / pixels)));
    QList<QImage> read;
    while (reader.canRead()) {
        // Reaching the limit while the reader still has a frame means the file holds more than
        // allowed; a file of exactly `allowed` frames passes.
        if (read.size() == allowed)
            return refuse(FileProblem::TooManyFrames, {}, allowed);
        const QImage frame = reader.read();
        if (frame.isNull())
            return refuse(FileProblem::NotAPicture, reader.errorString());
        read.append(frame);
    }
    if (read.isEmpty())
        return refuse(FileProblem::NotAPicture, reader.errorString());
    *frames = read;
    return true;
}

QString GifFrameFileName(int tag, int index)
{
    // For example tag 7 and index 12 give "712.jpg".
    return QString::number(tag) + QString::number(index) + QStringLiteral(".jpg");
}

bool WriteGifFrameFiles(const QList<QImage>& frames, const QString& folder, int tag, QStringList* written,
                        FileProblem* problem)
{
    const QDir dir(folder);
    // Every name first: a frame that may not be written leaves none of them written.
    for (qsizetype i = 0; i < frames.size(); ++i)
        if (!CheckOutputFile(dir.filePath(GifFrameFileName(tag, int(i))), problem))
            return false;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const QString path = dir.filePath(GifFrameFileName(tag, int(i)));
        // JPEG has no alpha, so transparent parts are laid on black first, as the image programs
        // keep pictures.
        const QByteArray jpeg = EncodePicture(OpaquePicture(frames[i]), JpegFile);
        if (jpeg.isEmpty()) {
            if (problem)
                *problem = FileProblem{FileProblem::WriteFailed, true, path, QStringLiteral("JPEG"), 0};
            return false;
        }
        // Files already written before a failure stay on disk, and `written` lists exactly those.
        if (!WriteUserFile(path, jpeg, problem))
            return false;
        if (written)
            written->append(path);
    }
    return true;
}

} // namespace qv
