// Image programs without their window: the format a picture is kept in, the slot a save takes, the
// page the card gets, pictures that must be refused before they are decoded whole, and the frames
// of a GIF.
#include "editors/gifframes.h"
#include "editors/imageprogram.h"
#include "editors/userfiles.h"
#include "encode/blocklayout.h"
#include "encode/dotmatrix.h"
#include "encode/programstream.h"
#include "link/transferservice.h"
#include "support/gifwriter.h"
#include "support/picturefiles.h"
#include "support/storefixture.h"

#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

using namespace qv;

namespace {

QImage solid(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

class TestImageProgram : public QObject
{
    Q_OBJECT
private slots:
    void formatByFileName_data();
    void formatByFileName();
    void saveTakesOneFreeSlot();
    void pageFitsThePicture_data();
    void pageFitsThePicture();
    void streamCarriesTheConvertedPage();
    void damagedPicturesAreRefused_data();
    void damagedPicturesAreRefused();
    void gifFrames_data();
    void gifFrames();
    void gifFrameCountIsCapped();
    void gifFrameFiles();
};

void TestImageProgram::formatByFileName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("code");
    QTest::addRow("bmp") << "/p/logo.bmp" << "BMP" << int(BmpFile);
    QTest::addRow("BMP") << "/p/LOGO.BMP" << "BMP" << int(BmpFile);
    QTest::addRow("Bmp") << "/p/Logo.Bmp" << "BMP" << int(BmpFile);
    QTest::addRow("jpeg") << "/p/photo.jpeg" << "JPG" << int(JpegFile);
    QTest::addRow("png") << "/p/shop.png" << "JPG" << int(JpegFile);
    QTest::addRow("bmp only in the name") << "/p/bmp" << "JPG" << int(JpegFile);
    QTest::addRow("bmp before the suffix") << "/p/a.bmp.jpg" << "JPG" << int(JpegFile);
}

void TestImageProgram::formatByFileName()
{
    QFETCH(QString, path);
    QFETCH(QString, label);
    QFETCH(int, code);
    const PictureFormat f = PictureFormatForFile(path);
    QCOMPARE(f.label, label);
    QCOMPARE(f.code, code);
    QCOMPARE(PictureFormatForCode(code).label, label);
}

// A new image program takes the card's first free slot for one page, like a text program, and
// keeps it when saved again; a full card refuses it and stores nothing.
void TestImageProgram::saveTakesOneFreeSlot()
{
    qvtest::StoreFixture f;
    ProjectStore& s = *f.store;
    const int card = qvtest::addCard(s, QStringLiteral("A"), 64, 32);
    qvtest::addProgram(s, card, 0, 1);
    qvtest::addProgram(s, card, 1, 3, RichTextProgram);
    qvtest::addProgram(s, card, 6, 1);

    ImageProgramValues v;
    v.entryEffect = 16;
    v.exitEffect = 11;
    v.speed = 15;
    v.threshold = 77;
    v.fit = PictureFit::Centre;
    v.filetype = BmpFile;
    v.content = qvtest::PictureBytes(solid(8, 8, Qt::red), "BMP");
    const ImageSaveResult first = SaveImageProgram(s, -1, card, 0, v);
    QCOMPARE(first.status, ImageSaveResult::Saved);
    QCOMPARE(first.slot, 4);
    const auto row = s.program(first.programId);
    QVERIFY(row);
    QCOMPARE(row->name, QStringLiteral("BMP"));
    QCOMPARE(row->type, int(ImageProgram));
    QCOMPARE(row->filetype, int(BmpFile));
    QCOMPARE(row->frame, 1);
    QCOMPARE(row->item, 4);
    QCOMPARE(row->entryEffect, 16);
    QCOMPARE(row->exitEffect, 11);
    QCOMPARE(row->speed, 15);
    QCOMPARE(row->threshold, 77);
    QCOMPARE(PictureFitOf(row->valign), PictureFit::Centre);
    QCOMPARE(row->content, v.content);

    QCOMPARE(SaveImageProgram(s, -1, card, 0, v).slot, 5);
    QCOMPARE(SaveImageProgram(s, -1, card, 0, v).slot, 7);
    v.filetype = JpegFile;
    const ImageSaveResult again = SaveImageProgram(s, first.programId, card, first.slot, v);
    QCOMPARE(again.status, ImageSaveResult::Saved);
    QVERIFY(!again.inserted);
    QCOMPARE(s.program(first.programId)->item, 4);
    QCOMPARE(s.program(first.programId)->filetype, int(JpegFile));

    const int full = qvtest::addCard(s, QStringLiteral("B"));
    qvtest::addProgram(s, full, 0, 200, RichTextProgram);
    QCOMPARE(SaveImageProgram(s, -1, full, 0, v).status, ImageSaveResult::Full);
    QCOMPARE(s.programsOfCard(full).size(), 1);
}

// A 4 × 2 red picture on a 16 × 8 page: where its LEDs light for each fitting; a picture larger
// than the page is cut at the page's edges.
void TestImageProgram::pageFitsThePicture_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<int>("fit");
    QTest::addColumn<QRect>("lit");
    QTest::addRow("stretched over the page") << QSize(4, 2) << int(PictureFit::Stretch) << QRect(0, 0, 16, 8);
    QTest::addRow("unscaled at the top left") << QSize(4, 2) << int(PictureFit::TopLeft) << QRect(0, 0, 4, 2);
    QTest::addRow("unscaled in the centre") << QSize(4, 2) << int(PictureFit::Centre) << QRect(6, 3, 4, 2);
    QTest::addRow("larger, centred and cut") << QSize(40, 20) << int(PictureFit::Centre) << QRect(0, 0, 16, 8);
    QTest::addRow("unknown fitting stretches") << QSize(4, 2) << 9 << QRect(0, 0, 16, 8);
}

void TestImageProgram::pageFitsThePicture()
{
    QFETCH(QSize, picture);
    QFETCH(int, fit);
    QFETCH(QRect, lit);
    const QImage page = ImageProgramPage(solid(picture.width(), picture.height(), Qt::red), fit, 16, 8);
    QCOMPARE(page.size(), QSize(16, 8));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            QVERIFY2((qRed(page.pixel(x, y)) > 128) == lit.contains(x, y), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
}

// The block an image program sends: one page at its slot, the editor's list indexes turned into
// the card's effect codes and speed, the page converted with the program's threshold; the
// transfer builds it by the program's kind and format.
void TestImageProgram::streamCarriesTheConvertedPage()
{
    qvtest::StoreFixture f;
    NewCard two;
    two.name = QStringLiteral("双色");
    two.width = 16;
    two.height = 8;
    two.color = 1;
    const int card = f.store->addCard(two);
    // Yellow on the left half, grey of level 100 on the right.
    QImage picture = solid(16, 8, QColor(100, 100, 100));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            picture.setPixel(x, y, qRgb(255, 255, 0));

    ImageProgramValues v;
    v.entryEffect = 16; // 连续左移
    v.exitEffect = 1;  // 直接退出
    v.speed = 0;  // 1(快)
    v.lastPageStay = 3;
    v.threshold = 100;
    v.filetype = BmpFile; // a BMP keeps the grey exact
    v.content = qvtest::PictureBytes(picture, "BMP");
    const ImageSaveResult saved = SaveImageProgram(*f.store, -1, card, 0, v);
    QCOMPARE(saved.status, ImageSaveResult::Saved);

    TransferService transfers(f.store.get());
    QString error;
    const QByteArray stream = transfers.streamFor(saved.programId, &error);
    QCOMPARE(error, QString());
    QCOMPARE(stream.size(), kBlockSize);
    QCOMPARE(int(stream.at(kBlockSlotAt)), saved.slot);
    QCOMPARE(int(stream.at(kBlockPageCountAt)), 1);
    QCOMPARE(int(stream.at(kBlockPageNumberAt)), 1);
    QCOMPARE(stream.at(kBlockEntryEffectAt), 'f');
    QCOMPARE(stream.at(kBlockExitEffectAt), '2');
    QCOMPARE(int(stream.at(kBlockSpeedAt)), 1);
    QCOMPARE(int(stream.at(kBlockStayAt)), 3);
    QCOMPARE(int(stream.at(kBlockKindAt)), 1);
    // Threshold 100: the grey half stays dark, the yellow half lights red and green.
    const QByteArray planes = stream.mid(kBlockDataAt, 2 * 16 * 8 / 8);
    QCOMPARE(planes, BitmapToDots(picture, 100, true));
    for (int row = 0; row < 8; ++row) {
        QCOMPARE(quint8(planes.at(row * 2)), quint8(0x00));     // red, left half lit
        QCOMPARE(quint8(planes.at(row * 2 + 1)), quint8(0xFF)); // red, right half dark
        QCOMPARE(quint8(planes.at(16 + row * 2)), quint8(0x00)); // green, left half lit
    }

    // One level lower and the grey lights as well.
    ProgramRow row = *f.store->program(saved.programId);
    row.threshold = 99;
    QByteArray lower;
    QVERIFY(BuildProgramStream(row, CardGeometryCode{16, 8, '2'}, &lower).ok());
    QCOMPARE(quint8(lower.at(kBlockDataAt + 1)), quint8(0x00));

    // An entry the card has no effect for comes in at once.
    row.entryEffect = 3; // 右移
    QByteArray instant;
    QVERIFY(BuildImageStream(row, CardGeometryCode{16, 8, '2'}, &instant).ok());
    QCOMPARE(instant.at(kBlockEntryEffectAt), '1');

    // A stored picture that cannot be read sends nothing and says so.
    row.content = qvtest::CutShort(v.content, 0.5);
    QByteArray none;
    const StreamResult bad = BuildProgramStream(row, CardGeometryCode{16, 8, '2'}, &none);
    QCOMPARE(bad.error, StreamResult::BadPicture);
    QVERIFY(none.isEmpty());
    QVERIFY(DescribeStreamError(bad, 3).startsWith(QStringLiteral("The program's picture cannot be read")));
}

void TestImageProgram::damagedPicturesAreRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("problem");
    const QImage logo = qvtest::LogoWithTransparency(64, 32);
    const QByteArray png = qvtest::PictureBytes(logo, "PNG");
    const QByteArray jpeg = qvtest::PictureBytes(logo, "JPG");
    const QByteArray bmp = qvtest::PictureBytes(logo, "BMP");
    const QByteArray gif = qvtest::GifOfFrames(64, 32, {Qt::red, Qt::green});
    QTest::addRow("whole png") << png << int(FileProblem::None);
    QTest::addRow("whole jpeg") << jpeg << int(FileProblem::None);
    QTest::addRow("whole bmp") << bmp << int(FileProblem::None);
    QTest::addRow("whole gif") << gif << int(FileProblem::None);
    QTest::addRow("text, not a picture") << QByteArray("Opening hours 9:00-21:00\n") << int(FileProblem::NotAPicture);
    QTest::addRow("empty file") << QByteArray() << int(FileProblem::NotAPicture);
    // Qt decodes each of these without an error, the missing part grey or black.
    QTest::addRow("jpeg cut short") << qvtest::CutShort(jpeg, 0.9) << int(FileProblem::PictureIncomplete);
    QTest::addRow("gif cut short") << qvtest::CutShort(gif, 0.95) << int(FileProblem::PictureIncomplete);
    QTest::addRow("bmp cut short") << qvtest::CutShort(bmp, 0.6) << int(FileProblem::PictureIncomplete);
    QTest::addRow("png cut short") << qvtest::CutShort(png, 0.9) << int(FileProblem::PictureIncomplete);
    QTest::addRow("20000 x 20000") << qvtest::PngHeaderOnly(20000, 20000) << int(FileProblem::PictureTooLarge);
    QTest::addRow("one side too long") << qvtest::PngHeaderOnly(40000, 10) << int(FileProblem::PictureTooLarge);
    // Within the sides, but more than the reader may allocate: refused by name, not as unreadable.
    QTest::addRow("over the reader's memory") << qvtest::PngHeaderOnly(8192, 8192) << int(FileProblem::PictureTooLarge);
}

void TestImageProgram::damagedPicturesAreRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, problem);
    QImage image;
    FileProblem found;
    const bool read = DecodePicture(bytes, QStringLiteral("x"), &image, &found);
    QCOMPARE(read, problem == FileProblem::None);
    QCOMPARE(int(found.kind), problem);
    QCOMPARE(image.isNull(), !read);
    if (!read)
        QVERIFY(DescribeFileProblem(found, 1).contains(u'x'));
}

void TestImageProgram::gifFrames_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("problem");
    const QList<QColor> ten = {Qt::red,  Qt::green,   Qt::blue,     Qt::yellow, Qt::cyan,
                               Qt::white, Qt::magenta, Qt::darkRed, Qt::gray,   Qt::darkGreen};
    QTest::addRow("one frame") << qvtest::GifOfFrames(20, 10, {Qt::red}) << 1 << int(FileProblem::None);
    QTest::addRow("ten frames") << qvtest::GifOfFrames(20, 10, ten) << 10 << int(FileProblem::None);
    QTest::addRow("cut short") << qvtest::CutShort(qvtest::GifOfFrames(20, 10, ten), 0.7) << 0
                               << int(FileProblem::PictureIncomplete);
    QTest::addRow("a png named .gif") << qvtest::PictureBytes(solid(8, 8, Qt::red), "PNG") << 0
                                      << int(FileProblem::NotAPicture);
    QTest::addRow("text") << QByteArray("GIF? no") << 0 << int(FileProblem::NotAPicture);
    // A whole file (screen descriptor, trailer) without a single image in it.
    QTest::addRow("zero frames") << QByteArray("GIF89a\x14\x00\x0a\x00\x00\x00\x00\x3b", 14) << 0
                                 << int(FileProblem::NotAPicture);
}

void TestImageProgram::gifFrames()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, frames);
    QFETCH(int, problem);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.gif"));
    FileProblem written;
    QVERIFY(WriteUserFile(path, bytes, &written));
    QList<QImage> read = {QImage(1, 1, QImage::Format_RGB32)}; // replaced, or emptied on failure
    FileProblem found;
    QCOMPARE(ReadGifFrames(path, &read, &found), problem == FileProblem::None);
    QCOMPARE(int(found.kind), problem);
    QCOMPARE(read.size(), frames);
    // Each frame is the picture at that moment, in order.
    for (int i = 0; i < frames; ++i)
        QCOMPARE(read[i].size(), QSize(20, 10));
    if (frames == 10)
        QCOMPARE(QColor(read[2].pixel(3, 3)), QColor(Qt::blue));
}

// Every frame is kept decoded: a GIF of more frames than the cap is refused whole.
void TestImageProgram::gifFrameCountIsCapped()
{
    QTemporaryDir dir;
    for (const int count : {kMaxGifFrames, kMaxGifFrames + 1}) {
        const QString path = dir.filePath(QStringLiteral("%1.gif").arg(count));
        FileProblem problem;
        QVERIFY(WriteUserFile(path, qvtest::GifOfFrames(1, 1, QList<QColor>(count, Qt::red)), &problem));
        QList<QImage> frames;
        const bool read = ReadGifFrames(path, &frames, &problem);
        QCOMPARE(read, count <= kMaxGifFrames);
        QCOMPARE(frames.size(), read ? count : 0);
        if (!read) {
            QCOMPARE(problem.kind, FileProblem::TooManyFrames);
            QVERIFY(DescribeFileProblem(problem, 3).contains(QString::number(kMaxGifFrames)));
        }
    }
}

void TestImageProgram::gifFrameFiles()
{
    QCOMPARE(GifFrameFileName(-1, 0), QStringLiteral("-10.jpg"));
    QCOMPARE(GifFrameFileName(12, 3), QStringLiteral("123.jpg"));
    QTemporaryDir dir;
    const QList<QImage> frames = {solid(20, 10, Qt::red), solid(20, 10, Qt::green), solid(20, 10, Qt::blue)};
    QStringList written;
    FileProblem problem;
    QVERIFY(WriteGifFrameFiles(frames, dir.path(), -1, &written, &problem));
    QCOMPARE(written.size(), 3);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
             QStringList({QStringLiteral("-10.jpg"), QStringLiteral("-11.jpg"), QStringLiteral("-12.jpg")}));
    QImageReader reader(dir.filePath(QStringLiteral("-11.jpg")));
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    const QImage green = reader.read();
    QCOMPARE(green.size(), QSize(20, 10));
    QVERIFY(qGreen(green.pixel(10, 5)) > 200 && qRed(green.pixel(10, 5)) < 60);

    // A folder that cannot take the files says which file failed.
    written.clear();
    QVERIFY(!WriteGifFrameFiles(frames, dir.filePath(QStringLiteral("missing/deeper")), -1, &written, &problem));
    QVERIFY(written.isEmpty());
    QVERIFY(problem.path.endsWith(QStringLiteral("-10.jpg")));
}

QTEST_MAIN(TestImageProgram)
#include "test_imageprogram.moc"
