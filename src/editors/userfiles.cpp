/*
 * Reads and writes the files the operator names, and turns each refusal into a FileProblem that
 * DescribeFileProblem makes into a message in the chosen language. Every read goes through
 * openRegular and ReadUserFile, which refuse anything but a regular file and any file over a byte
 * limit. ReadTextFile then decodes the bytes as text, and ReadPictureFile passes them to
 * DecodePicture, which checks size and completeness before decoding. Every write first passes
 * CheckOutputFile, which refuses project store files and existing targets that are not regular
 * files. WriteUserFile then replaces the content through a QSaveFile; fail fills the caller's
 * FileProblem and returns false, so each refusal is one return statement.
 */
#include "userfiles.h"

#include "store/storefiles.h"
#include "store/uitext.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>
#include <QSize>
#include <QStringDecoder>

#ifdef Q_OS_UNIX
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qv {

namespace {

// Each read asks for at most 64 KiB, so a file that grows past the limit is caught within one
// chunk of it.
constexpr qint64 kReadChunk = 64 * 1024;

bool fail(FileProblem* problem, FileProblem::Kind kind, const QString& path, const QString& reason = {},
          qint64 limit = 0, bool writing = false)
{
    if (problem)
        *problem = FileProblem{kind, writing, path, reason, limit};
    return false;
}

// Opens `path` for reading only when it is a regular file.
bool openRegular(const QString& path, qint64 limit, QFile* file, FileProblem* problem)
{
#ifdef Q_OS_UNIX
    // Without O_NONBLOCK, opening a pipe waits for a writer before its type can even be looked at.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(problem, FileProblem::CannotOpen, path, qt_error_string(errno));
    struct stat st;
    // fstat looks at the descriptor already opened, so the type checked is that of the very file
    // that will be read, not of whatever the name points to later.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(problem, FileProblem::NotRegular, path);
    }
    // Once the open succeeds, QFile owns the descriptor through AutoCloseHandle; on failure it is
    // still ours and is closed here.
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(problem, FileProblem::CannotOpen, path, file->errorString());
    }
#else
    // A missing path passes this check and then fails at open with the system's reason.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return fail(problem, FileProblem::NotRegular, path);
    file->setFileName(path);
    if (!file->open(QIODevice::ReadOnly))
        return fail(problem, FileProblem::CannotOpen, path, file->errorString());
#endif
    // A file already over the limit is refused before any byte is read; ReadUserFile still counts
    // the bytes as it reads.
    if (file->size() > limit)
        return fail(problem, FileProblem::TooLarge, path, {}, limit);
    return true;
}

QString megabytes(qint64 bytes)
{
    // Four significant digits in mebibytes: a limit of 16777216 bytes shows as "16".
    return QString::number(double(bytes) / (1024 * 1024), 'g', 4);
}

} // namespace

qint64 MaxPictureFileBytes()
{
    // The limit is in megabytes: 256 gives 256 × 1024 × 1024 = 268435456 bytes, and 0 gives 1 GiB.
    const int mb = QImageReader::allocationLimit();
    // 0 means Qt sets no limit; the files still have to fit in memory.
    return qint64(mb > 0 ? mb : 1024) * 1024 * 1024;
}

QString DescribeFileProblem(const FileProblem& p, int language)
{
    // Only the system's (or Qt's) own words; what this program says of a store file is its own.
    const QString reason = SystemReason(p.reason, language);
    switch (p.kind) {
    case FileProblem::None:
        return {};
    case FileProblem::CannotOpen:
        if (p.writing)
            return UiText("files.cannotWrite", language)
                .arg(p.path, reason);
        return UiText("files.cannotOpen", language)
            .arg(p.path, reason);
    case FileProblem::NotRegular:
        if (p.writing)
            return UiText("files.notRegularWrite", language)
                .arg(p.path);
        return UiText("files.notRegularRead", language)
            .arg(p.path);
    case FileProblem::TooLarge:
        return UiText("files.tooLarge", language)
            .arg(p.path, megabytes(p.limit));
    case FileProblem::ReadFailed:
        return UiText("files.cannotRead", language)
            .arg(p.path, reason);
    case FileProblem::WriteFailed:
        return UiText("files.cannotWrite", language)
            .arg(p.path, reason);
    case FileProblem::NotLocal:
        return UiText("files.notLocal", language)
            .arg(p.path);
    case FileProblem::NotAPicture:
        return UiText("files.notPicture", language)
            .arg(p.path, reason);
    case FileProblem::PictureTooLarge:
        // Here `reason` is the "W × H" text DecodePicture built and is shown as it is; the pixel
        // limit is shown in units of 1048576 pixels, so 67108864 shows as 64.
        return UiText("files.pictureTooLarge", language)
            .arg(p.path, p.reason, QString::number(MaxPicturePixels() / (1024 * 1024)));
    case FileProblem::PictureIncomplete:
        return UiText("files.pictureIncomplete", language)
            .arg(p.path);
    case FileProblem::TooManyFrames:
        // `limit` is a frame count here, not bytes, so it fills the second placeholder as a plain
        // number.
        return UiText("files.tooManyFrames", language)
            .arg(p.path)
            .arg(p.limit);
    case FileProblem::NotText:
        return UiText("files.notText", language)
            .arg(p.path);
    case FileProblem::EmptyText:
        return UiText("files.emptyText", language)
            .arg(p.path);
    case FileProblem::IsStore:
        return UiText("files.isStore", language)
            .arg(p.path, p.reason);
    case FileProblem::IsStoreJournal:
        return UiText("files.isStoreJournal", language)
            .arg(p.path, p.reason);
    case FileProblem::IsStoreLock:
        return UiText("files.isStoreLock", language)
            .arg(p.path, p.reason);
    }
    // Reached only by a kind value outside the enumerators.
    return {};
}

bool ReadUserFile(const QString& path, qint64 limit, QByteArray* bytes, FileProblem* problem)
{
    QFile file;
    if (!openRegular(path, limit, &file, problem))
        return false;
    // Read in pieces up to the limit, never trusting the size: a file can grow while it is read.
    QByteArray data;
    // The reported size is only a hint for the allocation; the loop below decides the real length.
    data.reserve(file.size());
    for (;;) {
        // Each pass asks for at most one byte past the limit. With a limit of 100 and 100 bytes
        // read, want is 1: if a byte arrives the size becomes 101 and the file is refused, and if
        // 0 arrives the file ended exactly at the limit.
        const qint64 want = std::min(kReadChunk, limit + 1 - data.size());
        const qsizetype at = data.size();
        data.resize(at + want);
        const qint64 got = file.read(data.data() + at, want);
        if (got < 0)
            return fail(problem, FileProblem::ReadFailed, path, file.errorString());
        // Trims the buffer to what actually arrived, so no unread bytes remain at its end.
        data.resize(at + got);
        if (data.size() > limit)
            return fail(problem, FileProblem::TooLarge, path, {}, limit);
        // Zero bytes means end of file; this test comes after the size check, so a file exactly at
        // the limit is accepted.
        if (got == 0)
            break;
    }
    *bytes = data;
    return true;
}

bool ReadTextFile(const QString& path, QString* text, FileProblem* problem)
{
    QByteArray bytes;
    if (!ReadUserFile(path, kMaxTextFileBytes, &bytes, problem))
        return false;
    auto notText = [&] {
        *problem = FileProblem{FileProblem::NotText, false, path, {}, 0};
        return false;
    };
    if (bytes.isEmpty()) {
        *problem = FileProblem{FileProblem::EmptyText, false, path, {}, 0};
        return false;
    }
    const auto unread = [](QChar c) {
        return c == QChar::ReplacementCharacter || c.category() == QChar::Other_PrivateUse;
    };
    QString decoded;
    // encodingForData decides by a byte-order mark. A UTF-8 mark, or no mark at all, takes the
    // UTF-8 / GBK path below.
    const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(bytes);
    if (marked && *marked != QStringConverter::Utf8) {
        // UTF-16 and UTF-32 hold zero bytes in ordinary text, so this branch skips the byte-level
        // NUL test and relies on the character test after decoding.
        QStringDecoder wide(*marked);
        decoded = wide.decode(bytes);
        if (wide.hasError())
            return notText();
    } else {
        // In single-byte and UTF-8 text a zero byte only appears in binary data.
        if (bytes.contains('\0'))
            return notText();
        QStringDecoder utf8(QStringDecoder::Utf8);
        decoded = utf8.decode(bytes);
        if (utf8.hasError()) {
            // When no GBK codec is available, the local 8-bit decoding is taken as it comes, with
            // no error check.
            QStringDecoder gbk("GBK");
            if (!gbk.isValid())
                decoded = QString::fromLocal8Bit(bytes);
            // Bytes GBK cannot read come out as U+FFFD, or as private-use characters (a lone 0xFF
            // does); no text a card shows holds either.
            else if (decoded = gbk.decode(bytes); gbk.hasError() || std::any_of(decoded.cbegin(), decoded.cend(), unread))
                return notText();
        }
    }
    // Catches U+0000 that a UTF-16 or UTF-32 file decoded to.
    if (decoded.contains(QChar(0)))
        return notText();
    // Only CR LF pairs change; a lone CR stays in the text.
    decoded.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    *text = decoded;
    return true;
}

bool ReadPictureFile(const QString& path, QImage* image, FileProblem* problem)
{
    QByteArray bytes;
    if (!ReadUserFile(path, MaxPictureFileBytes(), &bytes, problem))
        return false;
    return DecodePicture(bytes, path, image, problem);
}

qint64 MaxPicturePixels()
{
    const int mb = QImageReader::allocationLimit();
    // At 4 bytes a pixel, 256 MB allows 268435456 / 4 = 67108864 pixels, the same as
    // kMaxPicturePixels; 128 MB would lower the limit to 33554432.
    return mb > 0 ? std::min(kMaxPicturePixels, qint64(mb) * 1024 * 1024 / 4) : kMaxPicturePixels;
}

bool PictureSizeAllowed(const QSize& size)
{
    if (!size.isValid())
        return true;
    // The product is taken in 64 bits, so 16384 × 16384 cannot overflow int.
    return size.width() <= kMaxPictureSide && size.height() <= kMaxPictureSide &&
           qint64(size.width()) * size.height() <= MaxPicturePixels();
}

bool PictureFileComplete(const QByteArray& bytes, const QByteArray& format)
{
    if (format == "jpeg" || format == "jpg") {
        // The end-of-image marker after the last scan.
        const qsizetype scan = bytes.lastIndexOf(QByteArrayView("\xFF\xDA", 2));
        // The end marker must come after the last start-of-scan marker; an FF D9 pair inside
        // earlier data does not count.
        return scan >= 0 && bytes.indexOf(QByteArrayView("\xFF\xD9", 2), scan) > scan;
    }
    if (format == "png")
        return bytes.contains("IEND");
    if (format == "gif") {
        // The trailer ';' ends the file; encoders pad nothing after it.
        return bytes.endsWith(';');
    }
    if (format == "bmp") {
        if (bytes.size() < 6)
            return false;
        const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
        // BMP header bytes 2–5 hold the declared file size, least significant byte first. For
        // example, 36 00 01 00 declares 65590 bytes, and a shorter file is taken as cut short.
        const quint32 declared = quint32(b[2]) | quint32(b[3]) << 8 | quint32(b[4]) << 16 | quint32(b[5]) << 24;
        return declared <= quint32(bytes.size()); // 0 (not given) passes
    }
    return true;
}

bool DecodePicture(const QByteArray& bytes, const QString& path, QImage* image, FileProblem* problem,
                   QByteArray* format)
{
    // QBuffer takes a non-const array, hence this local.
    QByteArray data = bytes;
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    // The size comes from the file header, so a picture over the limits is refused before any
    // pixels are allocated.
    const QSize size = reader.size();
    if (!PictureSizeAllowed(size))
        return fail(problem, FileProblem::PictureTooLarge, path,
                    QStringLiteral("%1 × %2").arg(size.width()).arg(size.height()));
    const QByteArray kind = reader.format();
    // When the reader names no format, the completeness test is skipped and read() below reports
    // the failure.
    if (!kind.isEmpty() && !PictureFileComplete(bytes, kind))
        return fail(problem, FileProblem::PictureIncomplete, path);
    const QImage decoded = reader.read();
    if (decoded.isNull())
        return fail(problem, FileProblem::NotAPicture, path, reader.errorString());
    if (format)
        *format = kind;
    *image = decoded;
    return true;
}

bool CheckOutputFile(const QString& path, FileProblem* problem)
{
    // Store files are checked first, so a store that is also a regular file is still refused.
    switch (const StoreFileMatch match = FindStoreFile(path); match.part) {
    case StoreFilePart::None:
        break;
    case StoreFilePart::Store:
        return fail(problem, FileProblem::IsStore, path, match.store, 0, true);
    case StoreFilePart::Journal:
        return fail(problem, FileProblem::IsStoreJournal, path, match.store, 0, true);
    case StoreFilePart::Lock:
        return fail(problem, FileProblem::IsStoreLock, path, match.store, 0, true);
    }
    const QFileInfo info(path);
    // A path that does not exist yet passes; QSaveFile creates it.
    if (info.exists() && !info.isFile())
        return fail(problem, FileProblem::NotRegular, path, {}, 0, true);
    return true;
}

bool WriteUserFile(const QString& path, const QByteArray& bytes, FileProblem* problem)
{
    if (!CheckOutputFile(path, problem))
        return false;
    QSaveFile file(path);
    // Unbuffered makes each write() reach the file, so a full disk shows up in the loop below
    // rather than only at commit.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(problem, FileProblem::CannotOpen, path, file.errorString(), 0, true);
    // A full disk first accepts part of a write without an error; only the next write says why.
    // The reason is taken at once: closing the file forgets it, and commit() would then only say
    // "Unknown error".
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) {
            const QString reason = file.errorString();
            // Drops the temporary file; the target keeps its old content.
            file.cancelWriting();
            return fail(problem, FileProblem::WriteFailed, path, reason);
        }
        done += n;
    }
    // commit() renames the temporary file over the target; if it fails, the old content stays.
    if (!file.commit())
        return fail(problem, FileProblem::WriteFailed, path, file.errorString());
    return true;
}

bool WritePictureFile(const QString& path, const QImage& image, FileProblem* problem, const QByteArray& format)
{
    // Refused before the picture is encoded: there is no point in encoding what cannot be written.
    if (!CheckOutputFile(path, problem))
        return false;
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    // The picture is encoded in memory first, so a format Qt cannot write is refused before the
    // target is touched.
    if (!image.save(&buffer, format.constData()))
        return fail(problem, FileProblem::WriteFailed, path,
                    QStringLiteral("the picture cannot be encoded as %1").arg(QString::fromLatin1(format).toUpper()));
    return WriteUserFile(path, encoded, problem);
}

} // namespace qv
