#pragma once

#include "store/storetypes.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace qv {

class ProjectStore;

// How an image program's picture sits on its page (and in the editor's view): "拉伸" stretched to
// the whole page, "平铺" unscaled from the top-left corner, "居中" unscaled and centred.
enum class PictureFit { Stretch = 0, TopLeft = 1, Centre = 2 };

// The fitting stored in the row (`上下对齐` carries it for an image program); anything unknown
// stretches.
PictureFit PictureFitOf(int stored);

// The format a picture file is kept in, by its name: ".bmp" in any case is BMP (code 2), every
// other name JPG (code 3).
struct PictureFormat
{
    QString label; // "BMP" or "JPG"
    int code = JpegFile;
};
PictureFormat PictureFormatForFile(const QString& path);
PictureFormat PictureFormatForCode(int filetype);

// The picture as the program keeps it: transparent parts lie on black (the LEDs that stay dark),
// so a logo with transparency shows the same in the view, the JPEG and on the card.
QImage OpaquePicture(const QImage& picture);

// The bytes of `picture` as a file of format `filetype` (BMP or JPEG); empty when it cannot be
// encoded.
QByteArray EncodePicture(const QImage& picture, int filetype);

// `picture` as the program will hold it: `bytes` the file of format `filetype` made of it on
// black, `stored` what those bytes decode to. The window shows, previews and saves these, so that
// what the operator sees is what the card gets (JPEG blurs fine colour edges, which can light or
// darken LEDs), and saving again does not blur it once more. False when it cannot be encoded.
bool KeepPicture(const QImage& picture, int filetype, QByteArray* bytes, QImage* stored);

// The same for a picture read from a file of `fileBytes`: a JPEG file kept as JPG whose bytes
// decode to exactly `picture` is kept byte for byte (encoding it again would only blur it once
// more); any other file is encoded as above.
bool KeepPictureFile(const QByteArray& fileBytes, const QImage& picture, int filetype, QByteArray* bytes,
                     QImage* stored);

// The picture a new image program starts with: a black page of the card's size (at least 1 × 1).
QImage DefaultPicture(int width, int height);

// The entry- and exit-effect lists of the image editor are fixed lists of their own; the row keeps
// the list index. The card and the preview know effects by their code, so the indexes are
// translated; an entry the card has no effect for shows at once.
inline constexpr int kImageEntryEffects = 20;
inline constexpr int kImageExitEffects = 12;
inline constexpr int kImageSpeeds = 16;
QChar ImageEntryEffectCode(int index);
QChar ImageExitEffectCode(int index);

// What the image editor's controls hold, ready for the `items` row.
struct ImageProgramValues
{
    int entryEffect = 1;    // entry list index: "立即显示"
    int exitEffect = 1;    // exit list index: "直接退出"
    int pageStay = 1;
    int speed = 0;    // speed list index: "1(快)"
    int lastPageStay = 1;
    int repeat = 5;
    int threshold = 30;
    PictureFit fit = PictureFit::Stretch;
    int filetype = JpegFile;
    QByteArray content; // the picture file
};

struct ImageSaveResult
{
    enum Status { Saved, Full, Failed };
    Status status = Failed;
    int programId = -1;
    int slot = 0;
    bool inserted = false;
    QString error;
};

// The row those values make: name "BMP", type 3, one page.
ProgramRow ImageProgramRow(int cardId, int slot, const ImageProgramValues& values);

// Writes an image program as the editor's save does: a new program (programId -1) takes the first
// free slot of the card for its one page (refused as Full when there is none); an existing one
// keeps `slot`.
ImageSaveResult SaveImageProgram(ProjectStore& store, int programId, int cardId, int slot,
                                 const ImageProgramValues& values);

} // namespace qv
