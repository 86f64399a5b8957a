// Writes the seed corpora of the fuzz targets (fuzz/corpus/<target>/) from the product's own
// builders: the commands the application sends, the replies the virtual card gives them, stored
// documents, pictures, a project store and export and download files. Run once when the input
// formats of the targets change; its output is committed.
//   fuzz_seeds <fuzz/corpus folder>
#include "admin/downloads.h"
#include "admin/exportfile.h"
#include "admin/payloads.h"
#include "card/virtualcard.h"
#include "editors/documentformat.h"
#include "editors/imageprogram.h"
#include "editors/textprogram.h"
#include "encode/programstream.h"
#include "link/framecodec.h"
#include "store/projectstore.h"
#include "store/storefile.h"
#include "support/documents.h"
#include "support/gifwriter.h"
#include "support/picturefiles.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

namespace {

// Root of the corpus tree. `main` sets it from its argument before any `Write`, and every target
// folder is made relative to it.
QDir g_root;

// Makes the target's folder if it is missing and replaces any earlier file of the same name. Any
// failure ends the run through `qFatal`, so a corpus is never left half written without notice.
void Write(const QString& target, const QString& name, const QByteArray& bytes)
{
    g_root.mkpath(target);
    QFile file(g_root.filePath(target + u'/' + name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(file.fileName()));
}

// Wraps a command's payload and letter in a whole frame, as the line would carry it.
QByteArray FrameOf(const qv::Command& c)
{
    return qv::BuildFrame(c.payload, c.letter);
}

// The chunked form fuzz_frames and fuzz_card read: a control byte before every chunk of at most
// 64 bytes; `chunk` chooses the sizes, a pause marks the start of every frame when asked.
QByteArray Chunked(const QList<QByteArray>& frames, int chunk, bool pauses)
{
    QByteArray out;
    for (const QByteArray& frame : frames) {
        for (qsizetype at = 0; at < frame.size(); at += chunk) {
            const int n = int(qMin<qsizetype>(chunk, frame.size() - at));
            // The control byte holds the length minus one in its low six bits. `chunk` must stay
            // at most 64 so that bit 6 (fuzz_frames' "repeat 64 times") is never set by accident.
            // Example: a 10-byte frame with chunk 7 and pauses gives 0x86, then 7 bytes, then
            // 0x02, then 3 bytes.
            out += char((n - 1) | (pauses && at == 0 ? 0x80 : 0));
            out += frame.mid(at, n);
        }
    }
    return out;
}

// One frame for each administration command, from reading and writing screen parameters to rate
// changes. This gives fuzz_card many command handlers to reach, and gives fuzz_frames the replies
// to read.
QList<QByteArray> AdminSession()
{
    QList<qv::Command> c;
    c << qv::cmd::ReadScreenParams();
    qv::cmd::ScreenParamsPayload screen;
    screen.width = 32;
    screen.height = 16;
    screen.colour = 1;
    c << qv::cmd::WriteScreenParams(screen) << qv::cmd::WriteSpeeds({3, 4, 5, 2, 1}) << qv::cmd::ReadSpeeds();
    c << qv::cmd::SetClock(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))) << qv::cmd::ReadClock();
    c << qv::cmd::ClockDisplay({}) << qv::cmd::ReadClockDisplay();
    qv::cmd::BrightnessPayload brightness;
    brightness.mode = 3;
    brightness.segments[0] = {true, 7, 30, 12};
    brightness.segments[1] = {true, 20, 0, 3};
    c << qv::cmd::WriteBrightness(brightness) << qv::cmd::ReadBrightness();
    qv::cmd::PowerPayload power;
    power.automatic = true;
    power.first = {true, QTime(7, 0), QTime(22, 0)};
    c << *qv::cmd::PowerSchedule(power);
    c << *qv::cmd::AlarmText(3, 5, QStringLiteral("FIRE 火警"));
    c << qv::cmd::ScreenControl(qv::cmd::Screen::Off) << qv::cmd::ScreenControl(qv::cmd::Screen::On);
    c << qv::cmd::OutputTest(true) << qv::cmd::DeleteSlots(3, 4) << qv::cmd::ChangeRate('5');
    QList<QByteArray> frames;
    for (const qv::Command& command : c)
        frames << FrameOf(command);
    return frames;
}

// 32 by 16 with colour code '2', which fuzz_document also picks when its bit 4 is set.
qv::CardGeometryCode SmallCard()
{
    qv::CardGeometryCode card;
    card.width = 32;
    card.height = 16;
    card.colourCode = '2';
    return card;
}

// Puts plain and CJK text, a table whose top row is merged, bold text in a cell and an embedded
// image resource into one saved document. The document reader and the page layout then meet each
// of these.
QByteArray RichDocument()
{
    QTextDocument doc;
    qv::ApplyEditorDefaults(&doc);
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("Hall 2 欢迎"));
    c.insertBlock();
    QTextTable* table = c.insertTable(2, 2);
    table->mergeCells(0, 0, 1, 2);
    // Moves the cursor into the lower-right cell, so that the bold text lands inside the table.
    c = table->cellAt(1, 1).firstCursorPosition();
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.insertText(QStringLiteral("12:30"), bold);
    // Moves to the end of the document, so the image follows the table instead of sitting inside a
    // cell.
    c.movePosition(QTextCursor::End);
    QImage dot(4, 4, QImage::Format_RGB32);
    dot.fill(Qt::green);
    doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("dot.png")), dot);
    c.insertImage(QStringLiteral("dot.png"));
    return qv::SaveDocument(doc);
}

// Builds a text stream, a page stream and a BMP image stream for `SmallCard`. It returns the
// streams and, through `image`, the encoded BMP content that `Documents` reuses.
QList<QByteArray> ProgramSessions(QByteArray* image)
{
    QList<QByteArray> streams;
    QByteArray text;
    qv::BuildTextStream(qvtest::textProgramRow(QStringLiteral("t"), 2, QStringLiteral("Line one\n第二行")), &text);
    streams << text;
    QByteArray pages;
    qv::BuildPageStream(qvtest::pageProgramRow(QStringLiteral("p"), 5, RichDocument()), SmallCard(), &pages);
    streams << pages;
    qv::ProgramRow picture;
    picture.item = 9;
    picture.type = qv::ImageProgram;
    picture.filetype = qv::BmpFile;
    picture.threshold = 30;
    picture.content = qv::EncodePicture(qvtest::LogoWithTransparency(32, 16), qv::BmpFile);
    *image = picture.content;
    QByteArray bmp;
    qv::BuildImageStream(picture, SmallCard(), &bmp);
    streams << bmp;
    return streams;
}

// Splits a stream of frames into its frames, as the card's line would.
QList<QByteArray> Frames(const QByteArray& stream)
{
    QList<QByteArray> frames;
    // Fed one byte at a time; each time `Feed` reports a whole frame, that frame is taken. Bytes
    // that never complete a frame are dropped.
    qv::CardFrameReceiver rx;
    for (char b : stream)
        if (rx.Feed(quint8(b)))
            frames << rx.frame();
    return frames;
}

// A start command, then blocks numbered from 1 up to `BlockCount`, in the same order and numbering
// as the download loop in fuzz_export.
QList<QByteArray> DownloadSession(bool font, const QByteArray& file, int blockSize)
{
    QList<QByteArray> frames;
    frames << FrameOf(font ? qv::cmd::StartFontDownload() : qv::cmd::StartFirmwareUpgrade());
    for (int n = 1; n <= qv::cmd::BlockCount(file.size(), blockSize); ++n)
        frames << FrameOf(font ? qv::cmd::FontBlock(file, blockSize, n) : qv::cmd::FirmwareBlock(file, blockSize, n));
    return frames;
}

QByteArray Pattern(int size)
{
    // A fixed, non-zero pattern whose bytes repeat every 256. Example: i = 0 gives 3, i = 36 gives
    // 255, and i = 37 wraps to 6.
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + 3);
    return bytes;
}

// Every reply the card gives to `frames`, one frame each.
QList<QByteArray> Replies(qv::VirtualCard& card, const QList<QByteArray>& frames)
{
    // The card's replies are joined, then split back into frames by `Frames`. This puts each chunk
    // boundary in a seed on a frame boundary. The card keeps its state between calls, so the order
    // of calls shapes the replies.
    QByteArray replies;
    for (const QByteArray& f : frames)
        replies += card.feed(f);
    return Frames(replies);
}

void CardAndFrames()
{
    QByteArray image;
    const QList<QByteArray> admin = AdminSession();
    const QList<QByteArray> programs = ProgramSessions(&image);
    const QList<QByteArray> font = DownloadSession(true, Pattern(150), 64);
    const QList<QByteArray> firmware = DownloadSession(false, Pattern(100), 40);

    // The leading byte is fuzz_card's switch byte. Zero means no dropped acknowledgements, no
    // corruption, no hangup and font blocks of 3072.
    Write("fuzz_card", "admin", QByteArray(1, '\0') + Chunked(admin, 64, false));
    // Chunks of 7 with pauses set bit 7 on the first chunk of each frame, so fuzz_card moves its
    // clock by 501 there.
    Write("fuzz_card", "admin-paused", QByteArray(1, '\0') + Chunked(admin, 7, true));
    const char* names[] = {"text-program", "page-program", "image-program"};
    for (int i = 0; i < programs.size(); ++i)
        Write("fuzz_card", QString::fromLatin1(names[i]), QByteArray(1, '\0') + Chunked(Frames(programs[i]), 64, false));
    // 0x40 sets bit 6, which gives fuzz_card font blocks of 64, matching the 64-byte blocks of
    // this download.
    Write("fuzz_card", "font", QByteArray(1, '\x40') + Chunked(font, 64, false));
    Write("fuzz_card", "firmware", QByteArray(1, '\0') + Chunked(firmware, 33, false));

    qv::VirtualCardOptions options;
    // Same block size as the font session, so this card accepts the font blocks whose
    // acknowledgements become a seed.
    options.fontBlock = 64;
    qv::VirtualCard card(options);
    // The same fixed moment fuzz_card uses, so clock replies do not depend on when the seeds were
    // written.
    card.setTimeSource([] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC); });
    // For fuzz_frames the leading byte is the language: 2 % 3 + 1 gives 3. The 0 and 1 used below
    // give 1 and 2.
    Write("fuzz_frames", "admin-replies", QByteArray(1, '\2') + Chunked(Replies(card, admin), 64, false));
    QList<QByteArray> sent;
    for (const QByteArray& p : programs)
        sent << Frames(p);
    // The same card that already answered the administration session answers the program frames,
    // so earlier commands shape these replies.
    Write("fuzz_frames", "program-acks", QByteArray(1, '\0') + Chunked(Replies(card, sent), 5, true));
    Write("fuzz_frames", "download-acks",
          QByteArray(1, '\1') + Chunked(Replies(card, font) + Replies(card, firmware), 64, false));
}

QByteArray DocumentInput(quint8 kind, const QByteArray& content)
{
    // After the kind byte come threshold 0x1e (30), alignment 1 (valign 1 % 3 = 1) and margins 0.
    return QByteArray(1, char(kind)) + QByteArray("\x1e\x01\x00", 3) + content;
}

void Documents(const QByteArray& bmp)
{
    QTextDocument typed;
    typed.setPlainText(QStringLiteral("Welcome\n欢迎光临"));
    // 0x08 selects a text program with resealing, on size index 0 (32 by 16).
    Write("fuzz_document", "text", DocumentInput(0x08, qv::TextProgramContent(typed, 1, '0')));
    Write("fuzz_document", "text-empty", DocumentInput(0x00, {}));
    // 0x09 | 0x10 gives pages, resealed, two colours, on 32 by 16.
    Write("fuzz_document", "pages", DocumentInput(0x09 | 0x10, RichDocument()));
    // 0x0D | 0x20 gives pages, single line, resealed, on size index 1 (64 by 16).
    Write("fuzz_document", "pages-single-line",
          DocumentInput(0x0D | 0x20, qvtest::documentOf({QStringLiteral("one line"), QStringLiteral("二")})));
    Write("fuzz_document", "bmp", DocumentInput(0x02, bmp));
    // 0x03 | 0x40 gives JPEG on size index 2 (64 by 32).
    Write("fuzz_document", "jpeg",
          DocumentInput(0x03 | 0x40, qv::EncodePicture(qvtest::LogoWithTransparency(24, 12), qv::JpegFile)));
}

void Pictures()
{
    const QImage logo = qvtest::LogoWithTransparency(20, 10);
    // The option byte is fitting in bits 0-1 and BMP in bit 2. So '\6' below means fitting 2
    // stored as BMP, and '\1' means fitting 1 stored as JPEG.
    Write("fuzz_picture", "png", QByteArray(1, '\0') + qvtest::PictureBytes(logo, "png"));
    Write("fuzz_picture", "jpeg", QByteArray(1, '\1') + qvtest::PictureBytes(logo, "jpg"));
    Write("fuzz_picture", "bmp", QByteArray(1, '\6') + qvtest::PictureBytes(logo, "bmp"));
    Write("fuzz_picture", "png-cut", QByteArray(1, '\2') + qvtest::CutShort(qvtest::PictureBytes(logo, "png"), 0.6));
    // The header alone claims 1.6 billion pixels, far above the 65536 that fuzz_picture lets reach
    // `KeepPicture`.
    Write("fuzz_picture", "png-huge", QByteArray(1, '\0') + qvtest::PngHeaderOnly(40000, 40000));
    Write("fuzz_picture", "gif",
          QByteArray(1, '\0') + qvtest::GifOfFrames(6, 4, {Qt::red, Qt::green, Qt::blue}));
}

// Opens a fresh store at a path that does not exist yet. The store lives in its own scope, so it
// is closed before the file is reopened through SQLite.
void Store()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("seed.qvd"));
    {
        qv::StoreError error;
        auto store = qv::ProjectStore::Open(path, &error, QLocale(QLocale::English, QLocale::UnitedStates));
        if (!store)
            qFatal("seed store: %s", qPrintable(qv::DescribeStoreError(error, 3)));
        qv::NewCard c;
        c.card = QStringLiteral("Hall");
        c.width = 32;
        c.height = 16;
        const int card = store->addCard(c);
        qv::ProgramRow text = qvtest::textProgramRow(QStringLiteral("Welcome"), 0, QStringLiteral("Hi"));
        text.card = card;
        store->insertProgram(text, qv::ProgramColumns::Text);
        qv::ProgramRow pages = qvtest::pageProgramRow(QStringLiteral("Board"), 1, qvtest::documentOf({"A"}));
        pages.card = card;
        pages.frame = 1;
        store->insertProgram(pages, qv::ProgramColumns::RichText);
        store->addGroup(card, QStringLiteral("Lobby"));
        store->recordSentBlock(card, 0, QByteArray(16, 'd'), QByteArray("key"));
    }
    {
        // The smallest pages SQLite allows keep the seed a few kilobytes.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("seed"));
        db.setDatabaseName(path);
        if (!db.open())
            qFatal("cannot reopen the seed store");
        QSqlQuery q(db);
        // Keeps the store a single file. The page size set next only takes effect when VACUUM
        // rewrites the file.
        q.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        q.exec(QStringLiteral("PRAGMA page_size=512"));
        if (!q.exec(QStringLiteral("VACUUM")))
            qFatal("cannot vacuum the seed store");
        // The query and the connection are released inside the scope, so `removeDatabase` below
        // finds no connection still in use.
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("seed"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the seed store");
    Write("fuzz_store", "store", file.readAll());
    file.close();
    // The same store as another hand left it, so that every branch of the schema check is near.
    const QList<std::pair<QString, QString>> altered = {
        {QStringLiteral("store-trigger"),
         QStringLiteral("CREATE TRIGGER t AFTER INSERT ON items BEGIN DELETE FROM items; END")},
        {QStringLiteral("store-view"), QStringLiteral("CREATE VIEW v AS SELECT * FROM cards")},
        {QStringLiteral("store-extra-column"), QStringLiteral("ALTER TABLE items ADD COLUMN extra")},
        {QStringLiteral("store-older"), QStringLiteral("DROP TABLE sent_blocks")},
    };
    // Each change is applied to its own copy of the store, under its own connection name, and then
    // vacuumed.
    for (const auto& [name, change] : altered) {
        const QString copy = folder.filePath(name);
        if (!QFile::copy(path, copy))
            qFatal("cannot copy the seed store");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(copy);
            QSqlQuery q(db);
            if (!db.open() || !q.exec(change) || !q.exec(QStringLiteral("VACUUM")))
                qFatal("cannot alter the seed store");
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        QFile changed(copy);
        if (!changed.open(QIODevice::ReadOnly))
            qFatal("cannot read the altered seed store");
        Write(QStringLiteral("fuzz_store"), name, changed.readAll());
    }
    Write("fuzz_store", "empty", {});
    Write("fuzz_store", "not-sqlite", QByteArray("plain text, not a store\n"));
}

void Exports()
{
    qv::CardRow card;
    card.id = 1;
    card.card = QStringLiteral("Hall");
    card.width = 32;
    card.height = 16;
    card.color = 1;
    qv::ExportSections sections = qv::DefaultExportSections(card, qv::cmd::ClockDisplayPayload{});
    sections.updateScreen = true;
    sections.updateSpeeds = true;
    sections.updateBrightness = true;
    QList<qv::ProgramRow> programs;
    programs << qvtest::textProgramRow(QStringLiteral("t"), 0, QStringLiteral("Hello 你好"));
    programs << qvtest::pageProgramRow(QStringLiteral("p"), 1, qvtest::documentOf({"Page"}));
    QByteArray file;
    const qv::ExportResult r =
        qv::BuildExportFile(card, sections, programs, QDateTime(QDate(2024, 3, 5), QTime(9, 0)), &file, 3);
    if (!r.ok())
        qFatal("seed export refused");
    // fuzz_export reads a kind byte and then a big-endian word. Here 0x0040 is 64 for font blocks,
    // and 0x0028 is 40 for firmware.
    const QByteArray fontBlock("\0\0\x40", 3);   // font, blocks of 64
    const QByteArray firmwareBlock("\1\0\x28", 3); // firmware, blocks of 40
    // These three bytes pick font with block size 0. The export loader reads the rest of the file
    // whatever they hold.
    Write("fuzz_export", "export", QByteArray("\0\0\0", 3) + file);
    Write("fuzz_export", "font", fontBlock + Pattern(150));
    Write("fuzz_export", "firmware", firmwareBlock + Pattern(100));
    // Firmware with blocks of 0x0c00 (3072) carries a 9-byte file, so it travels in a single
    // block.
    Write("fuzz_export", "one-block", QByteArray("\1\x0c\x00", 3) + Pattern(9));
}

} // namespace

int main(int argc, char** argv)
{
    // Must be set before the application is created, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    if (argc != 2)
        qFatal("usage: fuzz_seeds <fuzz/corpus folder>");
    g_root = QDir(QString::fromLocal8Bit(argv[1]));
    QByteArray bmp;
    // Called only for the BMP content that `Documents` needs. `CardAndFrames` builds the same
    // streams again.
    ProgramSessions(&bmp);
    CardAndFrames();
    Documents(bmp);
    Pictures();
    Store();
    Exports();
    return 0;
}
