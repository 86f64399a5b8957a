/*
 * Maps image-program settings to stored rows and card effect codes, and prepares the picture bytes
 * a program keeps. Pictures are flattened onto black, encoded as BMP or as JPEG at quality 90,
 * then decoded again, so the image shown is the one the bytes yield. KeepPictureFile skips the
 * re-encode when a JPEG file already decodes to the picture. SaveImageProgram builds the row with
 * ImageProgramRow and writes it, taking a fresh one-page slot only for a new program.
 */
#include "imageprogram.h"

#include "store/projectstore.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

namespace qv {

namespace {

// Entry list index → effect code; '1' (instant) where the card has no such effect ("右移",
// "带边框").
constexpr char kEntryCodes[kImageEntryEffects] = {'0', '1', '2', '1', '3', '4', '5', '6', '7', '8',
                                                   '9', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'i', '1'};
// Exit list index → effect code.
constexpr char kExitCodes[kImageExitEffects] = {'0', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c'};

} // namespace

// Any stored value other than 1 or 2, including 0, negatives and later numbers, gives Stretch.
PictureFit PictureFitOf(int stored)
{
    switch (stored) {
    case int(PictureFit::TopLeft):
        return PictureFit::TopLeft;
    case int(PictureFit::Centre):
        return PictureFit::Centre;
    default:
        return PictureFit::Stretch;
    }
}

// Only the suffix counts: "logo.BMP" is BMP, "logo.png" and a name with no suffix are JPG.
PictureFormat PictureFormatForFile(const QString& path)
{
    if (QFileInfo(path).suffix().compare(QStringLiteral("bmp"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("BMP"), BmpFile};
    return {QStringLiteral("JPG"), JpegFile};
}

// Only JpegFile maps to JPG; any other code, known or not, is BMP.
PictureFormat PictureFormatForCode(int filetype)
{
    if (filetype == JpegFile)
        return {QStringLiteral("JPG"), JpegFile};
    return {QStringLiteral("BMP"), BmpFile};
}

QImage OpaquePicture(const QImage& picture)
{
    // Painting with the default source-over mode onto a black RGB32 image composites transparent
    // pixels over black, and the result has no alpha.
    QImage out(picture.size(), QImage::Format_RGB32);
    out.fill(Qt::black);
    QPainter p(&out);
    p.drawImage(0, 0, picture);
    return out;
}

QByteArray EncodePicture(const QImage& picture, int filetype)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // -1 lets Qt choose its default for BMP; JPEG is written at quality 90.
    if (!picture.save(&buffer, filetype == BmpFile ? "BMP" : "JPG", filetype == BmpFile ? -1 : 90))
        return {};
    return bytes;
}

bool KeepPicture(const QImage& picture, int filetype, QByteArray* bytes, QImage* stored)
{
    const QByteArray encoded = EncodePicture(OpaquePicture(picture), filetype);
    QImage decoded;
    // The encoded bytes are decoded again, so `stored` is exactly what any later reader of `bytes`
    // sees, JPEG blur included.
    if (encoded.isEmpty() || !decoded.loadFromData(encoded))
        return false;
    *bytes = encoded;
    *stored = decoded.convertToFormat(QImage::Format_RGB32);
    return true;
}

bool KeepPictureFile(const QByteArray& fileBytes, const QImage& picture, int filetype, QByteArray* bytes,
                     QImage* stored)
{
    // Only a JPG program whose picture has no alpha channel can reuse the file's bytes; anything
    // else always goes through KeepPicture.
    if (filetype == JpegFile && !picture.hasAlphaChannel()) {
        QBuffer buffer;
        buffer.setData(fileBytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // The format is sniffed from the bytes, not the file name, so a JPEG named ".bmp" still
        // qualifies, and a non-JPEG file never does.
        if (reader.format() == "jpeg") {
            // What the store's bytes show everywhere they are read (the stream, the preview, the
            // editor when it opens the program again) must be what the window showed.
            const QImage decoded = QImage::fromData(fileBytes).convertToFormat(QImage::Format_RGB32);
            // An exact pixel comparison in the same format: if any pixel differs, for example
            // after the picture was edited, the bytes are encoded afresh.
            if (!decoded.isNull() && decoded == picture.convertToFormat(QImage::Format_RGB32)) {
                *bytes = fileBytes;
                *stored = decoded;
                return true;
            }
        }
    }
    return KeepPicture(picture, filetype, bytes, stored);
}

QImage DefaultPicture(int width, int height)
{
    // A zero or negative card size still gives a 1 × 1 page.
    QImage page(qMax(1, width), qMax(1, height), QImage::Format_RGB32);
    page.fill(Qt::black);
    return page;
}

QChar ImageEntryEffectCode(int index)
{
    // An index outside the table gives '1' (instant) for entries, and '2' for exits below.
    return QLatin1Char(index >= 0 && index < kImageEntryEffects ? kEntryCodes[index] : '1');
}

QChar ImageExitEffectCode(int index)
{
    return QLatin1Char(index >= 0 && index < kImageExitEffects ? kExitCodes[index] : '2');
}

ProgramRow ImageProgramRow(int cardId, int slot, const ImageProgramValues& v)
{
    ProgramRow row;
    row.name = QStringLiteral("BMP");
    row.cardId = cardId;
    row.item = slot;
    row.type = ImageProgram;
    // Any filetype other than BmpFile is stored as JpegFile, matching PictureFormatForCode's
    // reading.
    row.filetype = v.filetype == BmpFile ? BmpFile : JpegFile;
    row.frame = 1;
    row.entryEffect = v.entryEffect;
    row.exitEffect = v.exitEffect;
    row.pageStay = v.pageStay;
    row.speed = v.speed;
    row.lastPageStay = v.lastPageStay;
    row.repeat = v.repeat;
    row.threshold = v.threshold;
    // The row has no fitting column; the valign column carries the PictureFit value, which
    // PictureFitOf reads back.
    row.valign = int(v.fit);
    row.content = v.content;
    return row;
}

ImageSaveResult SaveImageProgram(ProjectStore& store, int programId, int cardId, int slot,
                                 const ImageProgramValues& v)
{
    ImageSaveResult result;
    // A negative id marks a new program: it needs a free slot for one page, and a negative slot
    // means the card has none.
    if (programId < 0) {
        slot = store.newProgramSlot(cardId, 1);
        if (slot < 0) {
            result.status = ImageSaveResult::Full;
            return result;
        }
    }
    ProgramRow row = ImageProgramRow(cardId, slot, v);
    // A negative id is passed on unchanged; `inserted` records that this save created the program.
    row.id = programId;
    result.programId = store.writeProgram(row, ProgramColumns::Image);
    // A negative id from the store is a failure; the status stays Failed and carries the store's
    // message.
    if (result.programId < 0) {
        result.error = store.lastError();
        return result;
    }
    result.inserted = programId < 0;
    result.slot = slot;
    result.status = ImageSaveResult::Saved;
    return result;
}

} // namespace qv
