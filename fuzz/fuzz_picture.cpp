// Pictures and animations as the operator names them: the decoder with its size and completeness
// checks, the file reader, the GIF frame reader, and what an image program makes of a picture it
// took (kept on black as BMP or JPEG, fitted to a small page). Qt's image reader keeps the
// allocation limit the product runs with (its default: no quorvex code changes it).
//
// Input: one option byte (bits 0-1 the fitting, bit 2 BMP instead of JPEG), then the file.
#include "fuzzcommon.h"

#include "editors/gifframes.h"
#include "editors/imageprogram.h"
#include "editors/userfiles.h"
#include "encode/programstream.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace {

// The product encodes whatever the operator picked; here that is kept to pictures small enough
// that each input stays quick, as the decoding paths are what is under test.
constexpr qint64 kKeepPixels = 256 * 256;

QTemporaryDir* Folder()
{
    static QTemporaryDir folder;
    return &folder;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qvfuzz::StartQt();
    return Folder()->isValid() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvfuzz::Input in(data, size);
    const uint8_t options = in.byte();
    const QByteArray bytes = in.rest();
    qint64 kept = 0;

    QImage picture;
    qv::FileProblem problem;
    QByteArray format;
    if (qv::DecodePicture(bytes, QStringLiteral("fuzz.pic"), &picture, &problem, &format)) {
        kept += qv::PictureFileComplete(bytes, format);
        const QImage page = qv::ImageProgramPage(picture, options & 3, 64, 16);
        kept += page.width();
        if (qint64(picture.width()) * picture.height() <= kKeepPixels) {
            QByteArray file;
            QImage stored;
            if (qv::KeepPicture(picture, (options & 4) ? qv::BmpFile : qv::JpegFile, &file, &stored))
                kept += file.size() + stored.width();
        }
    } else {
        kept += qv::DescribeFileProblem(problem, 3).size();
    }

    const QString path = Folder()->filePath(QStringLiteral("picture.gif"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        abort();
    file.close();
    QImage read;
    qv::FileProblem readProblem;
    kept += qv::ReadPictureFile(path, &read, &readProblem) ? read.width() : int(readProblem.kind);
    QList<QImage> frames;
    qv::FileProblem gifProblem;
    kept += qv::ReadGifFrames(path, &frames, &gifProblem) ? frames.size() : qsizetype(gifProblem.kind);
    qvfuzz::Keep(kept);
    return 0;
}
