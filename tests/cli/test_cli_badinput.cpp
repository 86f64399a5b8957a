// What the operator can feed quorvex-cli that is wrong: files that are not what they are named,
// names full of quoting and wildcard characters, texts far beyond a program. Each is refused with
// the system's message and leaves the store as it was, or is taken exactly as given.
#include "editors/documentformat.h"
#include "store/projectstore.h"
#include "store/uitext.h"
#include "support/awkwardnames.h"
#include "support/clirunner.h"
#include "support/gifwriter.h"
#include "support/picturefiles.h"
#include "support/storedigest.h"
#include "support/storefixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QUuid>

using qv::UiText;
using qvtest::runCli;

class TestCliBadInput : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void filesAreRefusedAndTheStoreKept_data();
    void filesAreRefusedAndTheStoreKept();
    void namesAreStoredExactly_data();
    void namesAreStoredExactly();
    void aMegabyteOfTextIsKeptWholeAndCutForTheCard();

private:
    QStringList store() const { return {QStringLiteral("--store"), path(QStringLiteral("set.qvd"))}; }
    QString path(const QString& name) const { return m_dir->filePath(name); }
    void write(const QString& name, const QByteArray& bytes)
    {
        QFile f(path(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
    }
    QString integrity() const;
    QByteArray dataDigest() const { return qvtest::storeDataDigest(path(QStringLiteral("set.qvd"))); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestCliBadInput::initTestCase()
{
    QVERIFY(QFileInfo(qEnvironmentVariable("QUORVEX_CLI")).isExecutable());
}

void TestCliBadInput::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    const auto r = runCli(store() + QStringList{"card", "add", "--name", "A", "--width", "64", "--height", "16"});
    QCOMPARE(r.status, 0);
}

QString TestCliBadInput::integrity() const
{
    const QString name = QUuid::createUuid().toString();
    QString result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path(QStringLiteral("set.qvd")));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next())
                result = q.value(0).toString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

void TestCliBadInput::filesAreRefusedAndTheStoreKept_data()
{
    QTest::addColumn<QByteArray>("bytes"); // written to the file "@in" names
    QTest::addColumn<QStringList>("args"); // "@" is the temporary folder
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message"); // in English, "@" the temporary folder

    const QStringList text = {"program", "add-text", "--card", "1", "--text-file"};
    const QStringList html = {"program", "add-rich", "--card", "1", "--html"};
    const QStringList dots = {"dots", "--width", "8", "--height", "8", "--threshold", "9"};
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::red);
    const QByteArray png = qvtest::PictureBytes(logo, "PNG");
    const QByteArray binary = png + QByteArray(64, '\0');
    // UTF-8 "中文", then bytes that are neither UTF-8 nor GBK.
    const QByteArray mixture = QByteArray("abc\xe4\xb8\xad\xe6\x96\x87 \xff\xfe\x80 def");
    const QString notText = UiText("files.notText", 3).arg(QStringLiteral("@in"));
    const QString empty = UiText("files.emptyText", 3).arg(QStringLiteral("@in"));
    const QString incomplete = UiText("files.pictureIncomplete", 3).arg(QStringLiteral("@in"));

    // Text for a text program.
    QTest::addRow("text: empty file") << QByteArray() << text + QStringList{"@in"} << 4 << empty;
    QTest::addRow("text: binary") << binary << text + QStringList{"@in"} << 4 << notText;
    QTest::addRow("text: UTF-8 and GBK mixed with neither") << mixture << text + QStringList{"@in"} << 4 << notText;
    QTest::addRow("text: only blanks") << QByteArray(" \r\n\t \r\n") << text + QStringList{"@in"} << 3
                                       << UiText("editor.empty", 3);
    QTest::addRow("text: blank --text") << QByteArray()
                                        << QStringList{"program", "add-text", "--card", "1", "--text", "   "} << 3
                                        << UiText("editor.empty", 3);
    QTest::addRow("text: a folder") << QByteArray() << text + QStringList{"@"} << 4 << "is not a regular file";
    QTest::addRow("text: missing") << QByteArray() << text + QStringList{"@missing.txt"} << 4
                                   << "cannot open @missing.txt: No such file or directory";
    // Root reads every file; a path through a file cannot be read by anyone.
    QTest::addRow("text: unreadable path")
        << QByteArray("x") << text + QStringList{"@in/x.txt"} << 4 << "cannot open @in/x.txt: Not a directory";
    // HTML for a rich-text program.
    QTest::addRow("html: binary") << binary << html + QStringList{"@in"} << 4 << notText;
    QTest::addRow("html: empty file") << QByteArray() << html + QStringList{"@in"} << 4 << empty;
    QTest::addRow("html: elements nested deeply") << QByteArray("<div>").repeated(5000) << html + QStringList{"@in"}
                                                  << 3 << UiText("import.tooDeep", 3).arg(1000);
    QTest::addRow("html: tables nested deeply") << QByteArray("<table><tr><td>").repeated(12)
                                                << html + QStringList{"@in"} << 3 << "tables are nested more than 8";
    // Pictures for the dot planes.
    QTest::addRow("picture: empty") << QByteArray() << dots + QStringList{"@in"} << 4 << "is not a picture";
    QTest::addRow("picture: text named .jpg")
        << QByteArray("Opening hours 9-21\n") << dots + QStringList{"@in"} << 4 << "is not a picture";
    QTest::addRow("picture: png cut short")
        << qvtest::CutShort(png, 0.9) << dots + QStringList{"@in"} << 4 << incomplete;
    QTest::addRow("picture: 20000 x 20000")
        << qvtest::PngHeaderOnly(20000, 20000) << dots + QStringList{"@in"} << 4 << "is too large";
    QTest::addRow("picture: gif cut short") << qvtest::CutShort(qvtest::GifOfFrames(8, 8, {Qt::red, Qt::green}), 0.6)
                                            << dots + QStringList{"@in"} << 4 << incomplete;
    // Downloads to the card: refused before a block is sent.
    QTest::addRow("font: empty") << QByteArray() << QStringList{"--port", "virtual", "font", "@in"} << 3
                                 << UiText("flash.emptyFile", 3);
    // The alarm text: 95 Chinese characters are 190 bytes, the card takes 188.
    QTest::addRow("alarm: over the limit")
        << QByteArray() << QStringList{"--port", "virtual", "alarm", QString(95, QChar(0x8B66))} << 3 << "190 bytes";
    // A path that is not UTF-8 never reaches a file under another name.
    QTest::addRow("text: path not UTF-8")
        << QByteArray() << text + QStringList{"@bad<FF>.txt"} << 2 << "is not valid UTF-8";
}

void TestCliBadInput::filesAreRefusedAndTheStoreKept()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    write(QStringLiteral("in"), bytes);
    // One program already there, which nothing below may touch.
    QCOMPARE(runCli(store() + QStringList{"program", "add-text", "--card", "1", "--text", "keep"}).status, 0);
    const QByteArray before = dataDigest();
    const QString here = m_dir->path() + u'/';
    for (QString& a : args)
        if (a.startsWith(u'@'))
            a.replace(0, 1, here);
    message.replace(QStringLiteral("@"), here);

    qvtest::CliResult r;
    if (args.last().contains(QStringLiteral("<FF>"))) {
        // Raw bytes on the command line, as a shell passes them: through sh and printf.
        QStringList quoted;
        for (const QString& a : store() + args)
            quoted << u'\'' + QString(a).replace(QStringLiteral("<FF>"), QStringLiteral("'\"$(printf '\\377')\"'")) +
                          u'\'';
        r = qvtest::runProgram(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("exec \"$QUORVEX_CLI\" --lang 3 ") + quoted.join(u' ')});
    } else {
        r = runCli(QStringList{"--lang", "3"} + store() + args, 60000);
    }
    QCOMPARE(r.status, status);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
    // Nothing written: every row as it was.
    QCOMPARE(dataDigest(), before);
    QCOMPARE(integrity(), QStringLiteral("ok"));
}

void TestCliBadInput::namesAreStoredExactly_data()
{
    qvtest::addAwkwardNameRows();
}

void TestCliBadInput::namesAreStoredExactly()
{
    QFETCH(QString, name);
    const auto card = runCli(store() + QStringList{"card", "add", "--name", name, "--width", "64", "--height", "16"});
    QCOMPARE(card.status, 0);
    const QString id = card.out.trimmed();
    // The same name again is found by exact comparison, whatever it holds: a duplicate.
    QCOMPARE(runCli(store() + QStringList{"card", "add", "--name", name, "--width", "64", "--height", "16"}).status, 3);
    const auto program =
        runCli(store() + QStringList{"program", "add-text", "--card", id, "--text", "x", "--name", name});
    QCOMPARE(program.status, 0);

    const QStringList cards = runCli(store() + QStringList{"card", "list"}).out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(cards.size(), 2);
    QCOMPARE(cards.at(0).section(u'\t', 1, 1), QStringLiteral("A"));
    QCOMPARE(cards.at(1).section(u'\t', 1, 1), name);
    const QString programs = runCli(store() + QStringList{"program", "list", "--card", id}).out;
    QCOMPARE(programs.section(u'\t', 1, 1), name);
    QCOMPARE(runCli(store() + QStringList{"card", "rename", id, name + QStringLiteral("2")}).status, 0);
    QCOMPARE(runCli(store() + QStringList{"card", "list"}).out.split(u'\n').at(1).section(u'\t', 1, 1),
             name + QStringLiteral("2"));
    QCOMPARE(integrity(), QStringLiteral("ok"));
}

void TestCliBadInput::aMegabyteOfTextIsKeptWholeAndCutForTheCard()
{
    QString text;
    for (int i = 0; text.size() < 900 * 1024; ++i)
        text += QStringLiteral("第%1行 line %1\n").arg(i);
    write(QStringLiteral("big.txt"), text.toUtf8()); // over 1 MB in UTF-8
    QVERIFY(QFileInfo(path(QStringLiteral("big.txt"))).size() > 1024 * 1024);

    // Limits only against a freeze, not targets.
    QElapsedTimer clock;
    clock.start();
    auto r = runCli(QStringList{"--lang", "3"} + store() +
                        QStringList{"program", "add-text", "--card", "1", "--text-file", path("big.txt")},
                    120000);
    QCOMPARE(r.status, 0);
    QVERIFY2(r.err.contains(QStringLiteral("are not sent")), qPrintable(r.err));
    const int id = r.out.section(u'\t', 0, 0).toInt();
    {
        qv::StoreError error;
        auto s = qv::ProjectStore::Open(path(QStringLiteral("set.qvd")), &error);
        QVERIFY(s);
        const auto row = s->program(id);
        QVERIFY(row);
        QTextDocument doc;
        QVERIFY(qv::LoadDocument(row->content, &doc, nullptr));
        QCOMPARE(doc.toPlainText(), text);
    }
    // The card gets one block: the first part of the text. The command's own virtual card starts as
    // a 64 x 32 panel and lives only as long as the command, so it cannot be given the 64 x 16
    // card's parameters first: --force sends all the same.
    r = runCli(QStringList{"--port", "virtual"} + store() +
                   QStringList{"send", "--force", "--program", QString::number(id)},
               120000);
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("ok\t1\tlose\t0\n"));
    QVERIFY2(clock.elapsed() < 120000, "a megabyte of text took minutes");
}

QTEST_MAIN(TestCliBadInput)
#include "test_cli_badinput.moc"
