#pragma once

#include <QByteArray>
#include <QString>

class QImage;
class QSize;

namespace qv {

// Text and HTML files the operator names are read up to this size: far more than the 200 slots of
// a card can show, and small enough that naming the wrong file never exhausts memory.
inline constexpr qint64 kMaxTextFileBytes = 16 * 1024 * 1024;

// Picture files are read up to the memory Qt's image reader lets one decoded picture take
// (QImageReader::allocationLimit(), 256 MB unless changed): a larger file could not be decoded.
qint64 MaxPictureFileBytes();

// Why a file the operator named was not read or written.
struct FileProblem
{
    enum Kind {
        None,
        CannotOpen,  // missing, not permitted …: `reason` says which
        NotRegular,  // a folder, device, pipe or socket
        TooLarge,    // more than `limit` bytes
        ReadFailed,  // `reason` says why
        WriteFailed, // `reason` says why ("No space left on device")
        NotLocal,    // a URL that does not name a local file
        NotAPicture, // read, but no picture could be decoded from it
        PictureTooLarge,   // a picture of more than MaxPicturePixels(): `reason` says its size
        PictureIncomplete, // the file ends before the picture does (cut short in a copy)
        TooManyFrames,     // an animation of more than `limit` frames
        NotText,           // read, but binary (NUL bytes) or neither UTF-8 nor GBK
        EmptyText,         // a text file of no bytes at all
        IsStore,           // to be written, but it is a project store (or leads to one): `reason` names it
        IsStoreJournal,    // … the journal of the store `reason` names
        IsStoreLock,       // … the lock file of the store `reason` names
    };
    Kind kind = None;
    bool writing = false; // CannotOpen and NotRegular: the file was to be written
    QString path;
    QString reason; // the system's own words, when it gave any
    qint64 limit = 0;
};

// The operator's message, in language 1, 2 or 3.
QString DescribeFileProblem(const FileProblem& problem, int language);

// Reads a regular file of at most `limit` bytes. A folder, device, pipe or socket is refused before
// anything is read from it (a pipe never blocks the caller), as is a file beyond the limit.
bool ReadUserFile(const QString& path, qint64 limit, QByteArray* bytes, FileProblem* problem);

// A text file (at most kMaxTextFileBytes) as text: UTF-8, or GBK when it is not valid UTF-8 (text
// files saved on Chinese systems), or UTF-16 / UTF-32 when a byte-order mark says so; CR LF line
// ends become LF. An empty file is refused (EmptyText: loading it would only wipe what is open), and
// so is a file with NUL bytes or one that is valid in neither (NotText):
// a picture or a program named by mistake would otherwise become a program of garbage.
bool ReadTextFile(const QString& path, QString* text, FileProblem* problem);

// Pictures larger than this are refused before they are decoded: a card is at most a few thousand
// LEDs wide, and a picture of 20000 × 20000 would take 1.6 GB once decoded.
inline constexpr qint64 kMaxPicturePixels = 64LL * 1024 * 1024;
inline constexpr int kMaxPictureSide = 16384;
// The pixels one picture may have: kMaxPicturePixels, or fewer when Qt's image reader may not
// allocate that much (4 bytes a pixel within QImageReader::allocationLimit()).
qint64 MaxPicturePixels();

// A picture file (at most MaxPictureFileBytes()), decoded.
bool ReadPictureFile(const QString& path, QImage* image, FileProblem* problem);

// Decodes the picture of `bytes` (read from `path`, which only names it in a problem). Refuses a
// picture whose size is over the limits before decoding it, and one whose file ends before its
// own end marker (a JPEG, PNG, GIF or BMP cut short decodes without an error, grey or black
// where the rest was missing). `format`, when given, receives the decoder's format name.
bool DecodePicture(const QByteArray& bytes, const QString& path, QImage* image, FileProblem* problem,
                   QByteArray* format = nullptr);

// Whether `bytes` hold a whole file of picture format `format` ("jpeg", "png", "gif", "bmp";
// other formats are taken as whole).
bool PictureFileComplete(const QByteArray& bytes, const QByteArray& format);

// Whether a picture of `size` may be decoded (an unknown size is left to the reader's own limit).
bool PictureSizeAllowed(const QSize& size);

// Whether `path` may be written at all: not a project store, its journal or its lock (by real
// path and by device and inode, see FindStoreFile), and not an existing file that is not a regular
// file (renaming over it would turn a device or a pipe into a plain file). Looks without opening,
// so a pipe never blocks. Writers of several files check every name before they write the first.
bool CheckOutputFile(const QString& path, FileProblem* problem);

// Writes `bytes` as the whole content of `path` through a temporary file renamed over it, so a
// failed write leaves the old content. A target CheckOutputFile refuses is left untouched. A failed
// write reports the system's reason.
bool WriteUserFile(const QString& path, const QByteArray& bytes, FileProblem* problem);

// Writes `image` in `format` (a Qt image format name), as WriteUserFile writes bytes.
bool WritePictureFile(const QString& path, const QImage& image, FileProblem* problem,
                      const QByteArray& format = "PNG");

} // namespace qv
