/*
 * Drives the text program editor window through the main window in the way an operator would. The
 * fixture adds a 128 × 32 card and shows the main window. It opens editors with the tree's
 * "BtnNew" action and types with input-method commit events. Each test then saves, closes,
 * previews or sends, and checks the store's program rows, the tree node texts, the "※" modified
 * mark in the title and the messages shown. Message boxes, file choosers and prompts are answered
 * ahead of time through Messages, and their texts are drained with takeShown. Further tests check
 * the saved row against the virtual card's rendered screens and against what the command-line tool
 * stores for the same input.
 */
#include "admin/payloads.h"
#include "app/appservices.h"
#include "app/mainform.h"
#include "app/mainformfixture.h"
#include "card/ledrenderer.h"
#include "card/virtualcard.h"
#include "editors/documentformat.h"
#include "editors/ui/texteditor.h"
#include "encode/programstream.h"
#include "encode/ui/previewform.h"
#include "link/framecodec.h"
#include "link/transferservice.h"
#include "support/clirunner.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

using namespace qv;
using qvtest::MainFixture;

namespace {

struct EditorFixture : MainFixture
{
    // Stays null until start() builds the services on the shown main window; the preview and
    // transfer checks read it.
    AppServices* services = nullptr;
    // Holds -1 until the constructor adds the card to the store.
    int card = -1;

    explicit EditorFixture(int language = 1) : MainFixture(language)
    {
        // The card is stored before show(), so the tree that start() shows already contains it.
        card = qvtest::addCard(store(), QStringLiteral("站台"), 128, 32);
    }
    MainWindow& start()
    {
        MainWindow& w = show();
        services = new AppServices(w);
        return w;
    }
    // A new text program for the card, as the "文本" button opens it.
    TextProgramWindow* newEditor()
    {
        // The new program belongs to the card selected in the tree, and the editor it opens
        // becomes the active subwindow.
        select(main->FindCardNode(card));
        trigger("BtnNew");
        auto* editor = qobject_cast<TextProgramWindow*>(main->mdiArea()->activeSubWindow()->widget());
        // qFatal stops the run here, because every later step would dereference the editor.
        if (!editor)
            qFatal("no text editor opened");
        return editor;
    }
    // Types text the way an input method delivers Chinese.
    static void type(TextProgramWindow* editor, const QString& text)
    {
        // The commit string is inserted at the caret as finished input, the way an input method
        // delivers it, with no key events in between.
        editor->textEdit->setFocus();
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(editor->textEdit, &commit);
    }
    // Reads the fixture card's rows from the store, so each call sees what has been saved so far.
    QList<ProgramRow> programs() { return store().programsOfCard(card); }
};

} // namespace

class TestTextEditor : public QObject
{
    Q_OBJECT
private slots:
    void firstSaveWritesTheRowAndTheNode();
    void secondProgramGoesBehindTheFirst();
    void fullCardRefusesAndStoresNothing();
    void modifiedMarkOnceAndCtrlS();
    void everySettingMarksModified();
    void closeAnswers();
    void reopenedProgramKeepsItsSlot();
    void unknownCodeShowsNoSelection();
    void textFiles();
    void saveSaysWhereALongTextIsCut();
    void previewNeedsASavedProgram();
    void previewPlaysTheCardsScreens();
    void blankTextIsNotStored_data();
    void blankTextIsNotStored();
    void erasedProgramRefusesSaveSendAndPreview();
    void cliStoresTheEditorsRow();
    void deletingTheCardAsksAndClosesItsWindows();
    void saveOfAProgramDeletedElsewhereFails();
};

void TestTextEditor::firstSaveWritesTheRowAndTheNode()
{
    EditorFixture f;
    MainWindow& w = f.start();
    TextProgramWindow* e = f.newEditor();
    // Before the first save the title joins the card name and the program word with "->" and no
    // space; after the save it carries "-> " and the stored name.
    QCOMPARE(e->windowTitle(), QStringLiteral("站台->") + w.TextProgramWord());
    EditorFixture::type(e, QStringLiteral("欢迎光临 Welcome"));
    e->entryEffectList->setCurrentIndex(3);
    e->colourList->setCurrentIndex(2);
    e->fontList->setCurrentIndex(1);
    e->speedSpin->setValue(9);
    QVERIFY(e->Save());

    const QList<ProgramRow> rows = f.programs();
    QCOMPARE(rows.size(), 1);
    const ProgramRow& p = rows.first();
    QCOMPARE(p.item, 0);
    QCOMPARE(p.frame, 1);
    QCOMPARE(p.type, int(TextProgram));
    QCOMPARE(p.filetype, int(TextFile));
    QCOMPARE(p.name, w.TextProgramWord());
    // The effect, border and font lists store character codes: entry index 3 becomes int('3'). The
    // colour is stored as its plain index, 2.
    QCOMPARE(p.entryEffect, int('3'));
    QCOMPARE(p.exitEffect, int('1')); // the exit list starts on its second entry
    QCOMPARE(p.border, int('0'));
    QCOMPARE(p.font, int('1'));
    QCOMPARE(p.color, 2);
    QCOMPARE(p.speed, 9);
    // Stay 5 and repeat 1 are the defaults, because this test leaves those spin boxes unchanged.
    QCOMPARE(p.lastPageStay, 5);
    QCOMPARE(p.repeat, 1);
    QTextDocument stored;
    QString error;
    // The content column holds a serialized document, loaded back here to compare its card text.
    QVERIFY2(LoadDocument(p.content, &stored, &error), qPrintable(error));
    QCOMPARE(PlainTextForCard(stored), QStringLiteral("欢迎光临 Welcome"));

    QCOMPARE(e->programId(), p.id);
    QCOMPARE(e->numberLabel->text(), QStringLiteral("0"));
    QCOMPARE(e->windowTitle(), QStringLiteral("站台-> ") + p.name);
    QTreeWidgetItem* node = w.FindProgramNode(p.id);
    QVERIFY(node);
    // Two screens of the 32-dot font on the 128 x 32 card ("欢迎光临", " Welcome"), in one slot.
    QCOMPARE(node->text(0), p.name + QStringLiteral("[0]2") + w.FramesWord() + QStringLiteral(" — 欢迎光临 Welcome"));
    QCOMPARE(w.FindEditorWindow(p.id), e);

    // A second save updates the same row.
    EditorFixture::type(e, QStringLiteral("!"));
    // The second save writes to the row the first save created, so the count stays at 1.
    QVERIFY(e->Save());
    QCOMPARE(f.programs().size(), 1);
}

void TestTextEditor::secondProgramGoesBehindTheFirst()
{
    EditorFixture f;
    // Slots 0 and 2 are already taken, one frame each.
    qvtest::addProgram(f.store(), f.card, 0, 1);
    qvtest::addProgram(f.store(), f.card, 2, 1);
    f.start();
    TextProgramWindow* e = f.newEditor();
    EditorFixture::type(e, QStringLiteral("A"));
    QVERIFY(e->Save());
    // The new program takes slot 1, the gap right behind the first program, and not slot 3 after
    // the last one.
    QCOMPARE(e->numberLabel->text(), QStringLiteral("1"));
}

void TestTextEditor::fullCardRefusesAndStoresNothing()
{
    EditorFixture f;
    // One program of 200 frames at slot 0 fills the card.
    qvtest::addProgram(f.store(), f.card, 0, 200, RichTextProgram);
    f.start();
    TextProgramWindow* e = f.newEditor();
    EditorFixture::type(e, QStringLiteral("满"));
    Messages::takeShown();
    QVERIFY(!e->Save());
    // The save is refused with the full-card message: no row is added, the id stays -1 and the
    // window keeps its modified mark.
    QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("节目已满!")});
    QCOMPARE(f.programs().size(), 1);
    QCOMPARE(e->programId(), -1);
    QVERIFY(e->isModified());
}

void TestTextEditor::modifiedMarkOnceAndCtrlS()
{
    EditorFixture f;
    f.start();
    TextProgramWindow* e = f.newEditor();
    const QString title = e->windowTitle();
    EditorFixture::type(e, QStringLiteral("一"));
    EditorFixture::type(e, QStringLiteral("二"));
    // Typing twice adds the "※" mark once, not twice.
    QCOMPARE(e->windowTitle(), title + QStringLiteral("※"));

    QTest::keyClick(e->textEdit, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(f.programs().size(), 1);
    QVERIFY(!e->isModified());
    QVERIFY(!e->windowTitle().endsWith(QStringLiteral("※")));

    EditorFixture::type(e, QStringLiteral("三"));
    // Ctrl+Shift+S also saves: the stored text afterwards holds all three characters.
    QTest::keyClick(e->textEdit, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(!e->isModified());
    QTextDocument stored;
    QVERIFY(LoadDocument(f.programs().first().content, &stored, nullptr));
    QCOMPARE(stored.toPlainText(), QStringLiteral("一二三"));
}

void TestTextEditor::everySettingMarksModified()
{
    EditorFixture f;
    f.start();
    TextProgramWindow* e = f.newEditor();
    EditorFixture::type(e, QStringLiteral("设"));
    QVERIFY(e->Save());
    // Each change moves its control off its current value (speed + 1, stay 0 instead of 5, repeat
    // 3 instead of 1), so the control actually reports a change.
    const std::function<void()> changes[] = {
        [e] { e->speedSpin->setValue(e->speedSpin->value() + 1); }, // the speed counts as a change too
        [e] { e->lastPageStaySpin->setValue(0); },
        [e] { e->repeatSpin->setValue(3); },
        [e] { e->entryEffectList->setCurrentIndex(2); },
        [e] { e->exitEffectList->setCurrentIndex(3); },
        [e] { e->borderList->setCurrentIndex(1); },
        [e] { e->colourList->setCurrentIndex(1); },
        [e] { e->fontList->setCurrentIndex(1); },
    };
    for (const auto& change : changes) {
        // A save before each change clears the mark, so every change must set it again on its own.
        QVERIFY(e->Save());
        QVERIFY(!e->isModified());
        change();
        QVERIFY(e->isModified());
    }
}

void TestTextEditor::closeAnswers()
{
    EditorFixture f;
    MainWindow& w = f.start();
    TextProgramWindow* e = f.newEditor();
    QMdiSubWindow* sub = w.mdiArea()->activeSubWindow();
    EditorFixture::type(e, QStringLiteral("留"));

    Messages::setNextAnswer(QMessageBox::Cancel);
    // Cancel in the save question keeps the window open and its text unsaved.
    sub->close();
    QCOMPARE(w.mdiArea()->subWindowList().size(), 1);
    QCOMPARE(e->textEdit->toPlainText(), QStringLiteral("留"));
    QVERIFY(Messages::takeShown().contains(e->SavePrompt()));

    Messages::setNextAnswer(QMessageBox::No);
    sub->close();
    // No closes without saving; QTRY_COMPARE waits, because the subwindow is removed some time
    // after close().
    QTRY_COMPARE(w.mdiArea()->subWindowList().size(), 0);
    QCOMPARE(f.programs().size(), 0);

    // Yes on a full card: the refusal is shown and the window closes without storing.
    qvtest::addProgram(f.store(), f.card, 0, 200, RichTextProgram);
    TextProgramWindow* full = f.newEditor();
    EditorFixture::type(full, QStringLiteral("满"));
    Messages::takeShown();
    // Yes on a full card: the save is refused and shown, but the window still closes, and only the
    // filler row stays.
    Messages::setNextAnswer(QMessageBox::Yes);
    w.mdiArea()->activeSubWindow()->close();
    QTRY_COMPARE(w.mdiArea()->subWindowList().size(), 0);
    QVERIFY(Messages::takeShown().contains(QStringLiteral("节目已满!")));
    QCOMPARE(f.programs().size(), 1);
}

void TestTextEditor::reopenedProgramKeepsItsSlot()
{
    EditorFixture f;
    const int id = qvtest::addProgram(f.store(), f.card, 7, 1, TextProgram, QStringLiteral("旧名"));
    MainWindow& w = f.start();
    // Double-clicking the program's node reopens it in an editor registered under its id.
    f.doubleClick(w.FindProgramNode(id));
    auto* e = qobject_cast<TextProgramWindow*>(w.FindEditorWindow(id));
    QVERIFY(e);
    QCOMPARE(e->windowTitle(), QStringLiteral("站台-> 旧名"));
    QCOMPARE(e->numberLabel->text(), QStringLiteral("7"));
    EditorFixture::type(e, QStringLiteral("新"));
    e->nameEdit->setText(QStringLiteral("新名"));
    QVERIFY(e->Save());
    // The rename shows in the node, while the slot stays 7 in both the tree and the row.
    QCOMPARE(w.FindProgramNode(id)->text(0), QStringLiteral("新名[7]1") + w.FramesWord() + QStringLiteral(" — 新"));
    QCOMPARE(f.store().program(id)->item, 7);
    QCOMPARE(f.programs().size(), 1);
}

void TestTextEditor::unknownCodeShowsNoSelection()
{
    EditorFixture f;
    ProgramRow p;
    p.cardId = f.card;
    p.item = 0;
    p.frame = 1;
    p.type = TextProgram;
    // 'Y' matches no entry in the list, so the editor opens with nothing selected in the entry
    // effect list.
    p.entryEffect = 'Y'; // not in the entry list
    p.exitEffect = '3';
    QTextDocument text;
    text.setPlainText(QStringLiteral("旧"));
    p.content = SaveDocument(text);
    const int id = f.store().insertProgram(p, ProgramColumns::Text);
    MainWindow& w = f.start();
    f.doubleClick(w.FindProgramNode(id));
    auto* e = qobject_cast<TextProgramWindow*>(w.FindEditorWindow(id));
    QVERIFY(e);
    QCOMPARE(e->entryEffectList->currentIndex(), -1);
    QCOMPARE(e->exitEffectList->currentData().toString(), QStringLiteral("3"));
    QVERIFY(e->Save());
    // Saving with no entry selected stores 0 in place of the unknown code.
    QCOMPARE(f.store().program(id)->entryEffect, 0);
}

void TestTextEditor::textFiles()
{
    EditorFixture f;
    f.start();
    TextProgramWindow* e = f.newEditor();
    QTemporaryDir dir;
    const QString gbk = dir.filePath(QStringLiteral("gbk.txt"));
    {
        QFile file(gbk);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromHex("bbb6d3adb9e2c1d90d0a4f4b")); // 欢迎光临 CR LF OK, in GBK
    }
    Messages::setNextFileName(gbk);
    e->loadButton->click();
    // The file's CR LF pair becomes a single newline in the editor, and loading counts as a
    // change.
    QCOMPARE(e->textEdit->toPlainText(), QStringLiteral("欢迎光临\nOK"));
    QVERIFY(e->isModified());

    e->textEdit->setPlainText(QString(100, u'字') + QStringLiteral("\n短"));
    const QString out = dir.filePath(QStringLiteral("out"));
    Messages::setNextFileName(out);
    // The chosen name has no extension, and the file is written as "out.txt".
    e->saveAsButton->click();
    QFile written(out + QStringLiteral(".txt"));
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(written.readAll()).split(u'\n');
    // The line of 100 characters is written as 80 and then 20; the short line follows unchanged.
    // The file is read back as UTF-8.
    QCOMPARE(lines.at(0), QString(80, u'字'));
    QCOMPARE(lines.at(1), QString(20, u'字'));
    QCOMPARE(lines.at(2), QStringLiteral("短"));
}

void TestTextEditor::saveSaysWhereALongTextIsCut()
{
    EditorFixture f; // Simplified Chinese
    f.start();
    TextProgramWindow* e = f.newEditor();
    // Each of the 9000 U+4E2D characters takes 2 bytes in GBK, so the text needs 18000 bytes
    // against the 16351 that one program holds.
    e->textEdit->setPlainText(QString(9000, QChar(0x4E2D)));
    Messages::takeShown();
    QVERIFY(e->Save());
    // 8175 characters make 16350 bytes, and one more would make 16352, beyond 16351. The remaining
    // 9000 - 8175 = 825 characters are 825 × 2 = 1650 bytes.
    QCOMPARE(
        Messages::takeShown(),
        QStringList{QStringLiteral("文本超出控制卡一个节目的容量 (GBK 编码 16351 字节): 在第 8175 个字符“中”之后截断 "
                                   "(GBK 第 16350 字节), 其后 825 个字符 (1650 字节) 不会发送")});
    QTextDocument stored; // the whole text is kept
    QVERIFY(LoadDocument(f.programs().first().content, &stored, nullptr));
    // The save warns but still stores all 9000 characters; only the sending is cut short.
    QCOMPARE(PlainTextForCard(stored).size(), 9000);

    // 16351 one-byte characters fill the limit exactly, so no warning is shown.
    e->textEdit->setPlainText(QString(16351, u'x'));
    QVERIFY(e->Save());
    QCOMPARE(Messages::takeShown(), QStringList());
}

void TestTextEditor::previewNeedsASavedProgram()
{
    EditorFixture f;
    f.start();
    TextProgramWindow* e = f.newEditor();
    Messages::takeShown();
    e->previewButton->click();
    // An unsaved program cannot be previewed, and the preview window stays hidden.
    QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("请先保存数据!")});
    QVERIFY(!f.services->preview()->isVisible());

    EditorFixture::type(e, QStringLiteral("预览"));
    QVERIFY(e->Save());
    e->previewButton->click();
    QVERIFY(f.services->preview()->isVisible());
    // After the save, the preview opens at the card's size, 128 × 32.
    QCOMPARE(f.services->preview()->displaySize(), QSize(128, 32));
}

// "预览" plays the screens the card will show for the saved program, each for its stay time, and
// the tree counts those screens while the program keeps its one slot.
void TestTextEditor::previewPlaysTheCardsScreens()
{
    EditorFixture f;
    MainWindow& w = f.start();
    TextProgramWindow* e = f.newEditor();
    EditorFixture::type(e, QStringLiteral("营业时间 9:00-21:00"));
    e->fontList->setCurrentIndex(1); // 32 dots
    e->colourList->setCurrentIndex(1);
    e->lastPageStaySpin->setValue(3);
    QVERIFY(e->Save());
    e->previewButton->click();
    PreviewWindow* preview = f.services->preview();
    QVERIFY(preview->isVisible());
    QCOMPARE(preview->stay(), 3);

    // The card of the fixture: 128 x 32, single colour.
    const ProgramRow saved = f.programs().first();
    QCOMPARE(saved.frame, 1);
    VirtualCard sign;
    // The virtual card is told the fixture's screen size through a framed screen-parameters
    // command, as a real card would receive it.
    cmd::ScreenParamsPayload params;
    params.width = 128;
    params.height = 32;
    const Command g = cmd::WriteScreenParams(params);
    sign.feed(BuildFrame(g.payload, g.letter));
    QByteArray stream;
    QVERIFY(BuildTextStream(saved, &stream).ok());
    // Only the first N bytes of the stream are fed, with N read as a big-endian 16-bit value from
    // bytes 2 and 3: the high byte shifted left by 8, ORed with the low byte.
    sign.feed(stream.left(quint8(stream.at(2)) << 8 | quint8(stream.at(3))));
    QVERIFY(sign.pages().count(saved.item));
    // The card's rendered screens for this slot are the reference that the preview is compared
    // against.
    const QList<QImage> shown = led::RenderPage(sign.pages().at(saved.item), sign.screen());
    QCOMPARE(shown.size(), 3); // "营业时间", " 9:00-21", ":00"
    QCOMPARE(preview->pages().size(), shown.size());
    for (int i = 0; i < shown.size(); ++i)
        QVERIFY2(preview->pages().at(i) == shown.at(i), qPrintable(QStringLiteral("screen %1 differs").arg(i)));

    // The row keeps frame 1, yet the node counts the 3 rendered screens.
    QCOMPARE(w.FindProgramNode(saved.id)->text(0),
             saved.name + QStringLiteral("[0]3") + w.FramesWord() + QStringLiteral(" — 营业时间 9:00-21:00"));
}

// Blanks the card would draw as an empty page, typed as an operator types them.
void TestTextEditor::blankTextIsNotStored_data()
{
    QTest::addColumn<int>("language");
    // The keys are sent as key clicks, and the committed text then arrives as one input-method
    // commit.
    QTest::addColumn<QString>("keys");      // typed on the keyboard
    QTest::addColumn<QString>("committed"); // then committed by the input method
    QTest::addColumn<bool>("stored");
    QTest::addRow("nothing typed") << 1 << ""
                                   << "" << false;
    QTest::addRow("spaces") << 2 << "   "
                            << "" << false;
    QTest::addRow("empty lines and a tab") << 3 << "\n\n\t"
                                           << "" << false;
    // Two U+3000 characters, committed through the input method.
    QTest::addRow("full-width spaces") << 1 << ""
                                       << "\u3000\u3000" << false;
    // Blanks around real text stay: they push the last page off the screen.
    QTest::addRow("text between blanks") << 3 << "  A\n  "
                                         << "" << true;
}

void TestTextEditor::blankTextIsNotStored()
{
    QFETCH(int, language);
    QFETCH(QString, keys);
    QFETCH(QString, committed);
    QFETCH(bool, stored);
    const QStringList refusal[] = {
        {QStringLiteral("节目没有文字，未保存。\n只有空格或空行的节目在屏上是一页空白。")},
        {QStringLiteral("節目沒有文字，未儲存。\n只有空格或空行的節目在屏上是一頁空白。")},
        {QStringLiteral("The program has no text and was not saved.\nA program of only spaces or empty lines shows as "
                        "a blank page.")},
    };
    EditorFixture f(language);
    f.start();
    TextProgramWindow* e = f.newEditor();
    e->textEdit->setFocus();
    // A newline becomes Return, a tab becomes Tab, and any other character is clicked as its
    // Latin-1 key.
    for (const QChar c : keys) {
        if (c == u'\n')
            QTest::keyClick(e->textEdit, Qt::Key_Return);
        else if (c == u'\t')
            QTest::keyClick(e->textEdit, Qt::Key_Tab);
        else
            QTest::keyClick(e->textEdit, c.toLatin1());
    }
    if (!committed.isEmpty())
        EditorFixture::type(e, committed);
    // The speed is set before saving, so the later successful save can show that the refusal kept
    // it.
    e->speedSpin->setValue(7);
    const QString typed = e->textEdit->toPlainText();
    const QString title = e->windowTitle();
    // The spy counts transferStarted, to prove that the send button started no transfer.
    QSignalSpy transfers(f.services->transfers(), &TransferService::transferStarted);
    Messages::takeShown();

    // Ctrl+S, the "保存" button and "发送" (which saves first) all answer the same.
    QTest::keyClick(e->textEdit, Qt::Key_S, Qt::ControlModifier);
    // The row with real text between blanks saves at the first Ctrl+S, and the test ends there.
    if (stored) {
        QVERIFY(Messages::takeShown().isEmpty());
        QCOMPARE(f.programs().size(), 1);
        return;
    }
    // The refusal list is indexed by language - 1, so languages 1, 2 and 3 pick their own text.
    QCOMPARE(Messages::takeShown(), refusal[language - 1]);
    e->saveButton->click();
    QCOMPARE(Messages::takeShown(), refusal[language - 1]);
    // Send saves first, so it stops at the same refusal.
    e->sendButton->click();
    QCOMPARE(Messages::takeShown(), refusal[language - 1]);

    // Nothing stored or sent, and the window is as the operator left it.
    QCOMPARE(transfers.count(), 0);
    QCOMPARE(f.programs().size(), 0);
    QCOMPARE(e->programId(), -1);
    QCOMPARE(e->numberLabel->text(), QStringLiteral("0"));
    QCOMPARE(f.main->mdiArea()->subWindowList().size(), 1);
    // The text, the speed, the modified mark and the title all stay as typed, so the operator
    // loses nothing.
    QCOMPARE(e->textEdit->toPlainText(), typed);
    QCOMPARE(e->speedSpin->value(), 7);
    QVERIFY(e->isModified());
    QCOMPARE(e->windowTitle(), title);

    // Typing the text afterwards saves as usual.
    EditorFixture::type(e, QStringLiteral("好"));
    QTest::keyClick(e->textEdit, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(Messages::takeShown().isEmpty());
    QCOMPARE(f.programs().size(), 1);
    QCOMPARE(f.programs().first().speed, 7);
}

// A stored program whose text the operator erased keeps its stored text; sending and previewing,
// which save first, stop at the same refusal.
void TestTextEditor::erasedProgramRefusesSaveSendAndPreview()
{
    EditorFixture f;
    f.start();
    TextProgramWindow* e = f.newEditor();
    EditorFixture::type(e, QStringLiteral("原文"));
    QVERIFY(e->Save());
    const ProgramRow before = f.programs().first();

    QTest::keyClick(e->textEdit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(e->textEdit, Qt::Key_Delete);
    // Select all, delete, then a space: the editor now holds only one blank.
    QTest::keyClick(e->textEdit, Qt::Key_Space);
    QCOMPARE(e->textEdit->toPlainText(), QStringLiteral(" "));
    QSignalSpy transfers(f.services->transfers(), &TransferService::transferStarted);
    Messages::takeShown();
    e->sendButton->click();
    e->previewButton->click();
    QTest::keyClick(e->textEdit, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    const QStringList shown = Messages::takeShown();
    QVERIFY(!shown.isEmpty() && shown.first().startsWith(QStringLiteral("节目没有文字，未保存。")));
    // Send, preview and Ctrl+Shift+S each show the same refusal once, three texts in all.
    QCOMPARE(shown, QStringList(3, shown.first()));
    QVERIFY(!f.services->preview()->isVisible());
    QCOMPARE(transfers.count(), 0);
    QCOMPARE(f.programs().size(), 1);
    // The stored row keeps its earlier content and the window keeps its id, so the erase reaches
    // nothing beyond the window.
    QCOMPARE(f.programs().first().content, before.content);
    QCOMPARE(e->programId(), before.id);
    QVERIFY(e->isModified());
}

// `program add-text` stores, column for column and byte for byte, what the editor's first save
// stores for the same text and choices: typed, and loaded from a text file.
void TestTextEditor::cliStoresTheEditorsRow()
{
    // The application's font is not the tool's (the application adds Chinese fallbacks to it).
    const QFont desktop = QApplication::font();
    // The guard restores the application font when the scope ends, including on an early return
    // from a failed check.
    const auto restore = qScopeGuard([&] { QApplication::setFont(desktop); });
    QFont wider = desktop;
    wider.setFamilies({QStringLiteral("DejaVu Serif")});
    wider.setPointSize(desktop.pointSize() + 5);
    // With a different desktop font in use, any trace of that font in the editor's stored row
    // would differ from the tool's.
    QApplication::setFont(wider);
    EditorFixture f;
    f.start();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("notice.txt"));
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // The file holds CR LF line ends, an empty line, a no-break space and trailing spaces.
        out.write(QStringLiteral("第一行\r\n\r\nLine\u00A03  \r\n").toUtf8());
    }

    // The typed editor keeps every default, while the loaded one changes every choice, so both
    // default and chosen values are compared.
    TextProgramWindow* typed = f.newEditor();
    EditorFixture::type(typed, QStringLiteral("欢迎光临 Welcome"));
    QVERIFY(typed->Save());
    TextProgramWindow* loaded = f.newEditor();
    QVERIFY(loaded->LoadTextFile(file));
    loaded->entryEffectList->setCurrentIndex(3);
    loaded->exitEffectList->setCurrentIndex(2);
    loaded->borderList->setCurrentIndex(1);
    loaded->colourList->setCurrentIndex(2);
    loaded->fontList->setCurrentIndex(1);
    loaded->speedSpin->setValue(9);
    loaded->lastPageStaySpin->setValue(0);
    loaded->repeatSpin->setValue(3);
    loaded->nameEdit->setText(QStringLiteral("通知"));
    QVERIFY(loaded->Save());
    const QList<ProgramRow> editor = f.programs();
    QCOMPARE(editor.size(), 2);

    // Both tool runs use language 1 and their own store file in the temporary directory.
    const QStringList cli = {QStringLiteral("--lang"), QStringLiteral("1"), QStringLiteral("--store"),
                             dir.filePath(QStringLiteral("cli.qvd"))};
    auto r = qvtest::runCli(cli + QStringList{"card", "add", "--name", "站台", "--width", "128", "--height", "32"});
    QCOMPARE(r.status, 0);
    // The tool prints the new card's id, which is trimmed of its line end and passed as --card.
    const QString card = r.out.trimmed();
    r = qvtest::runCli(cli + QStringList{"program", "add-text", "--card", card, "--text", "欢迎光临 Welcome"});
    QCOMPARE(r.status, 0);
    // The entry, exit and border codes come from the lists' item data, so the tool receives the
    // codes the editor stored. Colour and font are given as the indexes 2 and 1 that the editor
    // used.
    r = qvtest::runCli(cli + QStringList{"program",     "add-text",
                                         "--card",      card,
                                         "--text-file", file,
                                         "--entry",     loaded->entryEffectList->currentData().toString(),
                                         "--exit",      loaded->exitEffectList->currentData().toString(),
                                         "--border",    loaded->borderList->currentData().toString(),
                                         "--colour",    "2",
                                         "--font",      "1",
                                         "--speed",     "9",
                                         "--stay",      "0",
                                         "--repeat",    "3",
                                         "--name",      "通知"});
    QCOMPARE(r.status, 0);
    StoreError error;
    const auto store = ProjectStore::Open(dir.filePath(QStringLiteral("cli.qvd")), &error);
    QVERIFY(store);
    const QList<ProgramRow> stored = store->programsOfCard(card.toInt());
    QCOMPARE(stored.size(), 2);

    for (int i = 0; i < 2; ++i) {
        const ProgramRow& e = editor[i];
        const ProgramRow& c = stored[i];
        // The rows are compared column by column, leaving out the id and the card id, which differ
        // between the two stores.
        const auto columns = [](const ProgramRow& p) {
            return QVariantList{p.name,      p.item,         p.frame,    p.type,      p.filetype,   p.color,
                                p.entryEffect,     p.exitEffect,        p.stayMode,    p.border,    p.sides,      p.font,
                                p.pageStay,  p.speed,        p.lastPageStay, p.repeat,    p.marginLeft, p.marginRight,
                                p.marginTop, p.marginBottom, p.valign,   p.threshold, p.singleLine};
        };
        QCOMPARE(columns(c), columns(e));
        QCOMPARE(c.content, e.content);
    }
    // Proves that the non-default entry reached the row, so the equal rows are not just two sets
    // of defaults.
    QCOMPARE(editor[1].entryEffect, int('3')); // the choices did reach both rows
    QTextDocument text;
    QVERIFY(LoadDocument(editor[1].content, &text, nullptr));
    // The card text keeps the CR LF ends and the trailing spaces but turns the no-break space into
    // a plain space.
    QCOMPARE(PlainTextForCard(text), QStringLiteral("第一行\r\n\r\nLine 3  \r\n"));
    QCOMPARE(text.findBlockByNumber(2).text(), QStringLiteral("Line\u00A03  ")); // kept as typed
}

QTEST_MAIN(TestTextEditor)
#include "test_texteditor.moc"

void TestTextEditor::deletingTheCardAsksAndClosesItsWindows()
{
    EditorFixture f;
    MainWindow& w = f.start();
    const int other = qvtest::addCard(f.store(), QStringLiteral("出口"), 64, 16);
    // The tree is rebuilt so that the card added after start() gets a node.
    w.BuildTree();
    TextProgramWindow* edited = f.newEditor();
    EditorFixture::type(edited, QStringLiteral("原文"));
    QVERIFY(edited->Save());
    EditorFixture::type(edited, QStringLiteral("改"));
    const QString editedTitle = edited->windowTitle();
    // The second window on the same card is left unmodified, and a third one opens on the other
    // card.
    TextProgramWindow* untouched = f.newEditor();
    f.select(w.FindCardNode(other));
    f.trigger("BtnNew");
    QCOMPARE(w.mdiArea()->subWindowList().size(), 3);

    // Cancel: nothing is deleted and the changes stay in their window.
    f.select(w.FindCardNode(f.card));
    Messages::takeShown();
    Messages::setNextAnswer(QMessageBox::Cancel);
    // "N18" acts on the selected card; its question names only the modified window's title.
    f.trigger("N18");
    const QStringList asked = Messages::takeShown();
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked.first().contains(QStringLiteral("这些窗口中未保存的修改将丢失")), qPrintable(asked.first()));
    QVERIFY(asked.first().contains(editedTitle));
    QVERIFY(!asked.first().contains(untouched->windowTitle()));
    QCOMPARE(w.mdiArea()->subWindowList().size(), 3);
    QVERIFY(edited->isModified());
    QCOMPARE(f.programs().size(), 1);

    // OK: the card, its program and both its windows go, without a save question of their own.
    Messages::setNextAnswer(QMessageBox::Ok);
    f.trigger("N18");
    // Confirming shows no further save question for the modified window.
    QCOMPARE(Messages::takeShown().size(), 1);
    QTRY_COMPARE(w.mdiArea()->subWindowList().size(), 1);
    // Only the other card's window remains.
    QVERIFY(qobject_cast<TextProgramWindow*>(w.mdiArea()->subWindowList().first()->widget())->cardId() == other);
    QVERIFY(!w.FindCardNode(f.card));
    QVERIFY(f.programs().isEmpty());
}

void TestTextEditor::saveOfAProgramDeletedElsewhereFails()
{
    // The row goes while its window is open (a path that does not tell the window): the save has
    // no row to write to and must say so, never clear the mark as if the text were stored.
    EditorFixture f;
    f.start();
    TextProgramWindow* e = f.newEditor();
    EditorFixture::type(e, QStringLiteral("原文"));
    QVERIFY(e->Save());
    // The row is deleted straight from the store, so the window still holds the old id.
    QVERIFY(f.store().deleteProgram(e->programId()));

    EditorFixture::type(e, QStringLiteral("改"));
    Messages::takeShown();
    QTest::keyClick(e->textEdit, Qt::Key_S, Qt::ControlModifier);
    const QStringList shown = Messages::takeShown();
    QVERIFY2(shown.contains(QStringLiteral("节目已不在项目中（可能已被删除），未能保存。")),
             qPrintable(shown.join(u'|')));
    // The failed save keeps the modified mark and the "※" in the title, and it creates no new row.
    QVERIFY(e->isModified());
    QVERIFY(e->windowTitle().endsWith(QStringLiteral("※")));
    QVERIFY(f.programs().isEmpty());
}
