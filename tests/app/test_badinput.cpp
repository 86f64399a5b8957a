// What the operator can feed the application that is wrong, through the windows: files for the
// editors' "加载", names full of quoting and wildcard characters, a megabyte of text. Each wrong
// file is refused with one message in the operator's language, the open program stays as it was
// and the store holds what it held.
#include "app/mainform.h"
#include "app/mainformfixture.h"
#include "app/namingdialogs.h"
#include "editors/documentformat.h"
#include "editors/ui/richeditor.h"
#include "editors/ui/texteditor.h"
#include "store/uitext.h"
#include "support/awkwardnames.h"
#include "support/picturefiles.h"
#include "support/storedigest.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextTable>
#include <QTreeWidgetItem>

using namespace qv;
using qvtest::MainFixture;

namespace {

// Each test gets a main window in the chosen language with one card named "站台" (128 x 32) already
// in the store and its tree. The services are started by showWithServices, so the editors' load
// buttons and their messages work as in the application.
struct Fixture : MainFixture
{
    // Stays -1 until the constructor stores the id from addCard. namesAreStoredExactly replaces it
    // with the card made through the dialog, so that open() selects that card instead.
    int card = -1;
    // Holds "in" and "big" for the current row and is removed when the fixture goes, so no row
    // sees another row's files.
    QTemporaryDir dir;

    explicit Fixture(int language) : MainFixture(language)
    {
        card = qvtest::addCard(store(), QStringLiteral("站台"), 128, 32);
        showWithServices(language);
    }
    // Selects the fixture's card, runs the command and returns the editor in the active
    // sub-window. It stops with qFatal instead of QVERIFY because QVERIFY returns void on failure,
    // which a function returning a pointer cannot do.
    template <typename Editor> Editor* open(const char* command)
    {
        select(main->FindCardNode(card));
        trigger(command);
        QMdiSubWindow* sub = main->mdiArea()->activeSubWindow();
        // The active sub-window is null if the command opened nothing. qobject_cast gives null if
        // the window holds another editor type, so both cases end in the same qFatal.
        auto* editor = sub ? qobject_cast<Editor*>(sub->widget()) : nullptr;
        if (!editor)
            qFatal("no editor opened by %s", command);
        return editor;
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    // The file a row names: "in" holds `bytes` ("big" a file one byte over the limit).
    QString prepare(const QString& target, const QByteArray& bytes)
    {
        // Both files are written on every call, whichever one the row names. This way "in/x.txt"
        // always finds a regular file called "in" in its way, and "big" always exists for the size
        // rows.
        QFile in(path(QStringLiteral("in")));
        if (!in.open(QIODevice::WriteOnly) || in.write(bytes) != bytes.size())
            qFatal("cannot write the input");
        in.close();
        QFile big(path(QStringLiteral("big")));
        // resize makes the file kMaxBytes + 1 = 16,777,217 bytes without writing a buffer that
        // large. That is one byte past the limit the tooLarge rows name as "16".
        if (!big.open(QIODevice::WriteOnly) || !big.resize(kMaxBytes + 1))
            qFatal("cannot write the large input");
        // An empty target returns the folder itself, which is what the "a folder" rows load.
        return target.isEmpty() ? dir.path() : path(target);
    }
    // A digest of the store's data file, taken before the load and again after it, so any write to
    // the store shows up as a difference.
    QByteArray digest() { return qvtest::storeDataDigest(f.path()); }
    static constexpr qint64 kMaxBytes = 16 * 1024 * 1024;
};

// A stored document with tables nested `depth` deep.
QByteArray nestedTables(int depth)
{
    // Each pass inserts a 1 x 1 table at the cursor and moves the cursor into its only cell, so
    // the next table nests inside it. With depth 9 the "x" sits nine tables deep, and SaveDocument
    // turns that document into stored bytes.
    QTextDocument doc;
    QTextCursor c(&doc);
    for (int i = 0; i < depth; ++i)
        c = c.insertTable(1, 1)->cellAt(0, 0).firstCursorPosition();
    c.insertText(QStringLiteral("x"));
    return SaveDocument(doc);
}

// Types text as an input method delivers it.
void typeInto(QTextEdit* edit, const QString& text)
{
    // The commit string is inserted at the cursor in one event, the way an input method finishes a
    // word, instead of key by key.
    edit->setFocus();
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(edit, &commit);
}

// Declares the columns that both load tests share. The message is stored with "@" in place of the
// path, because the real path is only known once prepare() has run.
void addFileRows()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("target");   // a file in the temporary folder; empty names the folder
    QTest::addColumn<QByteArray>("bytes"); // what "in" holds
    QTest::addColumn<QString>("message");  // the start of the one message shown, "@" the file's path
}

} // namespace

class TestBadInput : public QObject
{
    Q_OBJECT
private slots:
    void textEditorLoadKeepsTheOpenText_data();
    void textEditorLoadKeepsTheOpenText();
    void richEditorLoadKeepsTheOpenDocument_data();
    void richEditorLoadKeepsTheOpenDocument();
    void namesAreStoredExactly_data();
    void namesAreStoredExactly();
    void aMegabyteOfTextIsSavedWhole();
};

// Three languages get seven rows each. Every expected message is built from the same UiText key
// the application uses, so the rows follow the translations. cannotOpen fills its second
// placeholder with nothing, and the test compares only the start of the message that is shown.
void TestBadInput::textEditorLoadKeepsTheOpenText_data()
{
    addFileRows();
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::red);
    const QByteArray png = qvtest::PictureBytes(logo, "PNG");
    for (int language : {1, 2, 3}) {
        const QString notText = UiText("files.notText", language).arg(QStringLiteral("@"));
        const QString empty = UiText("files.emptyText", language).arg(QStringLiteral("@"));
        const QString cannotOpen = UiText("files.cannotOpen", language).arg(QStringLiteral("@"), QString());
        QTest::addRow("empty file, language %d", language) << language << "in" << QByteArray() << empty;
        QTest::addRow("a picture, language %d", language) << language << "in" << png << notText;
        QTest::addRow("UTF-8 and bytes of neither, language %d", language)
            << language << "in" << QByteArray("abc\xe4\xb8\xad\xff\xfe def") << notText;
        // The bytes are empty here because prepare() always makes "big", whatever the row holds.
        QTest::addRow("over 16 MB, language %d", language)
            << language << "big" << QByteArray() << UiText("files.tooLarge", language).arg(QStringLiteral("@"), "16");
        QTest::addRow("a folder, language %d", language)
            << language << "" << QByteArray() << UiText("files.notRegularRead", language).arg(QStringLiteral("@"));
        QTest::addRow("missing, language %d", language) << language << "missing.txt" << QByteArray() << cannotOpen;
        // Root reads every file; a path through a file cannot be read by anyone.
        QTest::addRow("unreadable path, language %d", language)
            << language << "in/x.txt" << QByteArray("x") << cannotOpen;
    }
}

void TestBadInput::textEditorLoadKeepsTheOpenText()
{
    QFETCH(int, language);
    QFETCH(QString, target);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    Fixture f(language);
    auto* e = f.open<TextProgramWindow>("BtnNew");
    typeInto(e->textEdit, QStringLiteral("原文 kept"));
    // Saving first means the store's digest and the modified flag describe a stored program. A
    // failed load must then leave both exactly as they were.
    QVERIFY(e->Save());
    const QByteArray before = f.digest();
    const bool modified = e->isModified();
    const QString file = f.prepare(target, bytes);
    // Clears whatever saving showed, so that the size check below counts only the load's message.
    Messages::takeShown();

    // Gives the load button's file question this path instead of asking the operator.
    Messages::setNextFileName(file);
    e->loadButton->click();
    const QStringList shown = Messages::takeShown();
    QCOMPARE(shown.size(), 1);
    // The message shows the path with the platform's separators, so the placeholder is filled the
    // same way before the comparison.
    message.replace(u'@', QDir::toNativeSeparators(file));
    QVERIFY2(shown.first().startsWith(message), qPrintable(shown.first() + QStringLiteral(" / ") + message));
    QCOMPARE(e->textEdit->toPlainText(), QStringLiteral("原文 kept"));
    QCOMPARE(e->isModified(), modified);
    QCOMPARE(f.digest(), before);
}

// Only languages 1 and 3 are used. Every file that opens but does not hold a usable document
// expects the single rich.badFile message.
void TestBadInput::richEditorLoadKeepsTheOpenDocument_data()
{
    addFileRows();
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::green);
    for (int language : {1, 3}) {
        const QString bad = UiText("rich.badFile", language).arg(QStringLiteral("@"), QString());
        QTest::addRow("empty file, language %d", language) << language << "in" << QByteArray() << bad;
        QTest::addRow("a picture, language %d", language)
            << language << "in" << qvtest::PictureBytes(logo, "PNG") << bad;
        QTest::addRow("tables nested 9 deep, language %d", language) << language << "in" << nestedTables(9) << bad;
        // chopped(5) drops the last five bytes of a valid two-deep document, so it stops partway
        // through.
        QTest::addRow("cut short, language %d", language) << language << "in" << nestedTables(2).chopped(5) << bad;
        QTest::addRow("over 16 MB, language %d", language)
            << language << "big" << QByteArray() << UiText("files.tooLarge", language).arg(QStringLiteral("@"), "16");
        QTest::addRow("a folder, language %d", language)
            << language << "" << QByteArray() << UiText("files.notRegularRead", language).arg(QStringLiteral("@"));
        QTest::addRow("missing, language %d", language)
            << language << "missing.rtf" << QByteArray()
            << UiText("files.cannotOpen", language).arg(QStringLiteral("@"), QString());
    }
}

void TestBadInput::richEditorLoadKeepsTheOpenDocument()
{
    QFETCH(int, language);
    QFETCH(QString, target);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    Fixture f(language);
    auto* e = f.open<RichProgramWindow>("BtnViewIcons");
    typeInto(e->documentEdit, QStringLiteral("原文 kept"));
    QVERIFY(e->Save());
    const QByteArray before = f.digest();
    const QByteArray document = SaveDocument(*e->documentEdit->document());
    const bool modified = e->isModified();
    const QString file = f.prepare(target, bytes);
    Messages::takeShown();

    Messages::setNextFileName(file);
    e->loadButton->click();
    const QStringList shown = Messages::takeShown();
    QCOMPARE(shown.size(), 1);
    message.replace(u'@', QDir::toNativeSeparators(file));
    QVERIFY2(shown.first().startsWith(message), qPrintable(shown.first() + QStringLiteral(" / ") + message));
    // Compares the saved form of the whole document and not only its plain text, so a change in
    // formatting also fails the check.
    QCOMPARE(SaveDocument(*e->documentEdit->document()), document);
    QCOMPARE(e->isModified(), modified);
    QCOMPARE(f.digest(), before);
}

void TestBadInput::namesAreStoredExactly_data()
{
    qvtest::addAwkwardNameRows();
}

// Each awkward name goes through the new-card dialog and then the text editor's name field. Both
// must come back from the store and the tree unchanged, with no message shown.
void TestBadInput::namesAreStoredExactly()
{
    QFETCH(QString, name);
    Fixture f(1);
    // A card through the new-card dialog.
    qvtest::onNextModal([name](QDialog* d) {
        auto* dialog = qobject_cast<NewCardDialog*>(d);
        QVERIFY(dialog);
        dialog->nameEdit->setText(name);
        dialog->okButton->click();
    });
    f.trigger("BtnFinish");
    const std::optional<CardRow> card = f.store().cardByName(name);
    QVERIFY(card);
    QCOMPARE(card->name, name);
    QCOMPARE(f.main->FindCardNode(card->id)->text(0), name);
    // A program named in the text editor.
    f.card = card->id;
    auto* e = f.open<TextProgramWindow>("BtnNew");
    e->nameEdit->setText(name);
    typeInto(e->textEdit, QStringLiteral("x"));
    QVERIFY(e->Save());
    const QList<ProgramRow> programs = f.store().programsOfCard(card->id);
    QCOMPARE(programs.size(), 1);
    QCOMPARE(programs.first().name, name);
    // Only checks that the name is contained, which allows the program's node to show other text
    // around the name.
    QVERIFY(f.main->FindProgramNode(programs.first().id)->text(0).contains(name));
    // Two cards: the fixture's "站台" and the one named in the dialog.
    QCOMPARE(f.store().cardCount(), 2);
    QVERIFY(Messages::takeShown().isEmpty());
}

void TestBadInput::aMegabyteOfTextIsSavedWhole()
{
    Fixture f(3);
    auto* e = f.open<TextProgramWindow>("BtnNew");
    QString text;
    for (int i = 0; text.size() < 900 * 1024; ++i)
        text += QStringLiteral("第%1行 line %1\n").arg(i);
    QVERIFY(text.toUtf8().size() > 1024 * 1024);
    // Limits only against a freeze, not targets.
    QElapsedTimer clock;
    // The clock also covers setPlainText, so the bound applies to loading the editor and saving
    // together.
    clock.start();
    e->textEdit->setPlainText(text);
    Messages::takeShown();
    QVERIFY(e->Save());
    const QStringList shown = Messages::takeShown();
    QCOMPARE(shown.size(), 1); // where the card's block ends
    QVERIFY2(shown.first().contains(QStringLiteral("not sent")), qPrintable(shown.first()));
    const QList<ProgramRow> programs = f.store().programsOfCard(f.card);
    QCOMPARE(programs.size(), 1);
    QTextDocument stored;
    // Reading the stored content back into a fresh document shows that the whole text reached the
    // store, not only the part the card receives.
    QVERIFY(LoadDocument(programs.first().content, &stored, nullptr));
    QCOMPARE(stored.toPlainText(), text);
    QVERIFY2(clock.elapsed() < 120000, "saving a megabyte of text took minutes");
}

QTEST_MAIN(TestBadInput)
#include "test_badinput.moc"
