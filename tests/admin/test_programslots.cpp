// The program-number and program-deletion dialogs as the operator reaches them from the card
// tree: what they refuse, what the store, the tree and open editors show afterwards, the bytes a
// deletion sends, and how a deletion waits for the card's own answer.
#include "admin/deletion.h"
#include "admin/ui/programslots.h"
#include "app/appservices.h"
#include "app/mainformfixture.h"
#include "card/cardframes.h"
#include "card/virtualcard.h"
#include "card/virtualcardtransport.h"
#include "editors/ui/richeditor.h"
#include "editors/ui/texteditor.h"
#include "link/link.h"
#include "link/ptypeer.h"
#include "store/languagetable.h"
#include "store/uitext.h"

#include <QAction>
#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTextEdit>
#include <QTreeWidget>

using namespace qv;

namespace {

// The texts the operator must read, exactly as the system says them.
const QString kTaken = QStringLiteral("      此编号已经被占用,请重新选择       ");
const QString kBefore = QStringLiteral("      此编号被前面的节目占用,请重新选择      ");
const QString kNoRoom = QStringLiteral("      此编号无法装下本节目,请重新选择      ");
const QString kDone = QStringLiteral("      从屏中删除成功            ");
const QString kTimeout = QStringLiteral("   发送超时,删除不成功   ");
const QString kAskCard = QStringLiteral("确定从屏中删除本节目?");
const QString kAskProject = QStringLiteral("确定在软件中删除本节目?");
const QString kAskBoth = QStringLiteral("确定从屏和软件中都删除本节目?");

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// The card's 'D' reply.
QByteArray DeletedReply()
{
    return qvtest::Reply('D', hex("00"));
}

// One card with its programs and the whole application on the virtual card.
struct Slots : qvtest::MainFixture
{
    AppServices* services = nullptr;
    int card = -1;
    QList<QByteArray> sent; // every frame the link built

    explicit Slots(int language = 1) : MainFixture(language)
    {
        InstallVirtualCard();
        card = qvtest::addCard(store(), QStringLiteral("站台"), 64, 16);
        CommSettings comm = store().commSettings();
        comm.device = kVirtualCardPort;
        comm.rateCode = '7';
        store().setCommSettings(comm);
    }
    int program(int item, int frames, int type = RichTextProgram, const QString& name = QStringLiteral("节目"))
    {
        return qvtest::addProgram(store(), card, item, frames, type, name);
    }
    void start()
    {
        Messages::setSilent(true);
        main = std::make_unique<MainWindow>(f.store.get());
        services = new AppServices(*main);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        QObject::connect(services->link(), &Link::frameSent, main.get(),
                         [this](const QByteArray& frame) { sent.append(frame); });
        Messages::takeShown();
    }
    // Talks to a scripted card on a pseudo-terminal instead.
    void useCard(qvtest::PtyPeer& peer) { QVERIFY(services->link()->openPort(peer.path(), 115200)); }

    ProgramNumberDialog* setid() { return main->form<ProgramNumberDialog>(QStringLiteral("Tsetidf")); }
    ProgramDeletionDialog* delmsg() { return main->form<ProgramDeletionDialog>(QStringLiteral("Tdelmsgf")); }
    QTreeWidgetItem* node(int programId) { return main->FindProgramNode(programId); }
    // The operator's way: the node selected, the command of its pop-up menu.
    void command(const char* name, QTreeWidgetItem* on)
    {
        select(on);
        trigger(name);
    }
    // Types a number into the new-number field and presses 确定.
    void renumber(int to)
    {
        QSpinBox* field = setid()->newNumberSpin;
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, QString::number(to));
        QCOMPARE(field->value(), to);
        QTest::mouseClick(setid()->okButton, Qt::LeftButton);
    }
    void typeInto(QTextEdit* edit, const QString& text)
    {
        edit->setFocus();
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(edit, &commit);
    }
};

// A modal box that should never have come up is closed after a while, so the test fails on what it
// recorded instead of hanging.
void closeStrayModalLater()
{
    QTimer::singleShot(3000, qApp, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
}

} // namespace

class TestProgramSlots : public QObject
{
    Q_OBJECT
private slots:
    void renumbering_data();
    void renumbering();
    void renumberingReachesTreeAndEditors();
    void oldSlotsDeletedFromTheCard();
    void deletingFromTheCardKeepsTheProject();
    void deletingFromTheProjectClosesTheEditor();
    void cancelSendsAndChangesNothing_data();
    void cancelSendsAndChangesNothing();
    void bothWaitsForTheCardAndKeepsTheProjectOnTimeout();
    void anEarlierReplyDoesNotEndTheNextWait();
};

void TestProgramSlots::renumbering_data()
{
    // (number, pages) of the card's programs; the last one is given the new number.
    QTest::addColumn<QList<QPoint>>("programs");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("message"); // empty: none
    QTest::addColumn<int>("stored");

    const QList<QPoint> threeThenOne = {{0, 3}, {10, 1}};
    const QList<QPoint> oneThenTwo = {{10, 1}, {20, 2}};
    const QString outOfRange = UiText("number.outOfRange", 1);
    QTest::addRow("the program before still reaches the number") << threeThenOne << 2 << kBefore << 10;
    QTest::addRow("just past the program before") << threeThenOne << 3 << QString() << 3;
    QTest::addRow("another program starts there") << threeThenOne << 0 << kTaken << 10;
    QTest::addRow("the next program starts inside the range") << oneThenTwo << 9 << kNoRoom << 20;
    QTest::addRow("fits before the next program") << oneThenTwo << 8 << QString() << 8;
    QTest::addRow("its own number") << oneThenTwo << 20 << QString() << 20;
    QTest::addRow("up into its own old range") << QList<QPoint>{{0, 1}, {30, 1}, {20, 3}} << 21 << QString() << 21;
    QTest::addRow("down into its own old range") << QList<QPoint>{{0, 1}, {30, 1}, {20, 3}} << 19 << QString() << 19;
    QTest::addRow("pages beyond the last slot") << QList<QPoint>{{0, 1}, {10, 3}} << 199 << outOfRange << 10;
    QTest::addRow("the last pages on the last slots") << QList<QPoint>{{0, 1}, {10, 3}} << 198 << QString() << 198;
}

void TestProgramSlots::renumbering()
{
    QFETCH(QList<QPoint>, programs);
    QFETCH(int, to);
    QFETCH(QString, message);
    QFETCH(int, stored);

    Slots s;
    int moved = -1;
    for (const QPoint& p : programs)
        moved = s.program(p.x(), p.y());
    const int frames = programs.last().y();
    s.start();
    if (QTest::currentTestFailed())
        return;
    s.command("N28", s.node(moved));
    ProgramNumberDialog* dialog = s.setid();
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->isModal());
    QCOMPARE(dialog->oldNumberLabel->text(), QString::number(programs.last().x()));
    QCOMPARE(dialog->newNumberSpin->value(), programs.last().x());

    s.renumber(to);
    QCOMPARE(Messages::takeShown(), message.isEmpty() ? QStringList() : QStringList{message});
    // A refusal leaves the dialog open for another number; otherwise it is done.
    QCOMPARE(dialog->isVisible(), !message.isEmpty());
    QCOMPARE(s.store().program(moved)->item, stored);
    // The tree says what the store holds.
    QTreeWidgetItem* node = s.node(moved);
    QVERIFY2(node->text(0).contains(QStringLiteral("[%1]").arg(stored)), qPrintable(node->text(0)));
    node->setExpanded(true);
    QCOMPARE(node->childCount(), frames);
    for (int k = 0; k < frames; ++k)
        QCOMPARE(node->child(k)->text(0), PageNodeCaption(k, stored, s.main->PageOrdinalWord(), s.main->PageWord()));
    QVERIFY(s.sent.isEmpty()); // the card is not asked
}

void TestProgramSlots::renumberingReachesTreeAndEditors()
{
    Slots s(3);
    const int rich = s.program(4, 3, RichTextProgram, QStringLiteral("新闻"));
    const int text = s.program(0, 1, TextProgram, QStringLiteral("欢迎"));
    s.start();
    if (QTest::currentTestFailed())
        return;
    s.doubleClick(s.node(rich));
    s.doubleClick(s.node(text));
    auto* richEditor = qobject_cast<RichProgramWindow*>(s.main->FindEditorWindow(rich));
    auto* textEditor = qobject_cast<TextProgramWindow*>(s.main->FindEditorWindow(text));
    QVERIFY(richEditor && textEditor);
    QCOMPARE(richEditor->numberLabel->text(), QStringLiteral("4"));

    // From a page node the command numbers the page's program.
    s.node(rich)->setExpanded(true);
    s.command("N28", s.node(rich)->child(1));
    QVERIFY(s.setid()->isVisible());
    QCOMPARE(s.setid()->programNameLabel->text(), QStringLiteral("新闻"));
    QCOMPARE(s.setid()->windowTitle(), QStringLiteral("Change Program Number"));
    s.renumber(12);
    QVERIFY(!s.setid()->isVisible());
    QCOMPARE(s.store().program(rich)->item, 12);
    // The page nodes in the operator's language, numbered from the new slot.
    QTreeWidgetItem* node = s.node(rich);
    // Expanded before, its pages are shown anew at once.
    QVERIFY(node->isExpanded());
    QCOMPARE(node->childCount(), 3);
    for (int k = 0; k < 3; ++k) {
        const QString page = node->child(k)->text(0);
        QCOMPARE(page, PageNodeCaption(k, 12, s.main->PageOrdinalWord(), s.main->PageWord()));
        QVERIFY2(page.contains(QString::number(12 + k)) && !page.contains(QStringLiteral("第")), qPrintable(page));
    }
    QCOMPARE(richEditor->numberLabel->text(), QStringLiteral("12"));

    // The open text editor shows its new number and keeps it when it saves.
    s.command("N28", s.node(text));
    s.renumber(30);
    QCOMPARE(textEditor->numberLabel->text(), QStringLiteral("30"));
    s.typeInto(textEditor->textEdit, QStringLiteral("欢迎光临"));
    QVERIFY(textEditor->isModified());
    textEditor->saveButton->click();
    QVERIFY(!textEditor->isModified());
    QCOMPARE(s.store().program(text)->item, 30);
    QVERIFY(s.node(text)->text(0).contains(QStringLiteral("[30]")));
}

void TestProgramSlots::oldSlotsDeletedFromTheCard()
{
    qvtest::PtyPeer peer;
    QVERIFY(peer.ok());
    peer.respond = [](const QByteArray& frame, int) { return frame.at(8) == 'D' ? DeletedReply() : QByteArray(); };
    Slots s;
    const int program = s.program(5, 3);
    s.start();
    s.useCard(peer);
    if (QTest::currentTestFailed())
        return;
    s.command("N28", s.node(program));
    QSignalSpy ended(s.setid(), &ProgramNumberDialog::deletionFinished);
    Messages::setNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(s.setid()->deleteFromCardButton, Qt::LeftButton);
    QVERIFY(ended.wait(3000));
    QCOMPARE(ended.first().at(0).toBool(), true);
    // 'D' with the first and the last slot of the three pages, and nothing else.
    QCOMPARE(peer.received.toHex(' ').toUpper(), QByteArray("51 56 00 0E 0B 00 00 00 44 05 07 01 10 AA"));
    QCOMPARE(Messages::takeShown(), QStringList({kAskCard, kDone}));
    // The card only: the program keeps its number in the project, and the dialog stays.
    QCOMPARE(s.store().program(program)->item, 5);
    QVERIFY(s.setid()->isVisible());
}

void TestProgramSlots::deletingFromTheCardKeepsTheProject()
{
    Slots s;
    const int program = s.program(12, 1, TextProgram);
    // The card shows slots 11 to 13.
    VirtualCard* card = SharedVirtualCard();
    for (int slot : {11, 12, 13})
        card->feed(cardtest::programFrame(slot, 0, QByteArray("A")));
    QVERIFY(card->pages().count(11) && card->pages().count(12) && card->pages().count(13));
    s.start();
    if (QTest::currentTestFailed())
        return;

    s.command("N8", s.node(program));
    ProgramDeletionDialog* dialog = s.delmsg();
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->isModal());
    QSignalSpy ended(dialog, &ProgramDeletionDialog::deletionFinished);
    Messages::setNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(dialog->deleteFromCardButton, Qt::LeftButton);
    QVERIFY(ended.wait(3000));
    QCOMPARE(s.sent, QList<QByteArray>{BuildFrame(hex("0C0C"), 'D')});
    QCOMPARE(Messages::takeShown(), QStringList({kAskCard, kDone}));
    QVERIFY(card->pages().count(11) && !card->pages().count(12) && card->pages().count(13));
    QVERIFY(s.store().program(program));
    QVERIFY(s.node(program));
    QVERIFY(dialog->isVisible());
}

void TestProgramSlots::deletingFromTheProjectClosesTheEditor()
{
    Slots s;
    const int program = s.program(3, 1, TextProgram, QStringLiteral("欢迎"));
    const int other = s.program(4, 1, TextProgram, QStringLiteral("通知"));
    s.start();
    if (QTest::currentTestFailed())
        return;
    s.doubleClick(s.node(program));
    auto* editor = qobject_cast<TextProgramWindow*>(s.main->FindEditorWindow(program));
    QVERIFY(editor);
    // Unsaved typing does not hold the window open: its program is gone.
    s.typeInto(editor->textEdit, QStringLiteral("改了"));
    QVERIFY(editor->isModified());
    const QPointer<TextProgramWindow> watched(editor);

    s.command("N8", s.node(program));
    closeStrayModalLater();
    Messages::setNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(s.delmsg()->deleteFromProjectButton, Qt::LeftButton);
    QCOMPARE(Messages::takeShown(), QStringList{kAskProject});
    QVERIFY(!s.store().program(program));
    QVERIFY(!s.node(program));
    QVERIFY(s.node(other));
    QTRY_VERIFY(watched.isNull());
    QVERIFY(!s.main->FindEditorWindow(program));
    QVERIFY(!s.delmsg()->isVisible());
    QVERIFY(s.sent.isEmpty()); // the card keeps showing it
}

void TestProgramSlots::cancelSendsAndChangesNothing_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("question");
    QTest::addRow("old slots from the card") << "Tsetidf"
                                             << "RzBitBtn3" << kAskCard;
    QTest::addRow("from the card") << "Tdelmsgf"
                                   << "RzBitBtn1" << kAskCard;
    QTest::addRow("from the project") << "Tdelmsgf"
                                      << "RzBitBtn2" << kAskProject;
    QTest::addRow("from both") << "Tdelmsgf"
                               << "RzBitBtn3" << kAskBoth;
}

void TestProgramSlots::cancelSendsAndChangesNothing()
{
    QFETCH(QString, dialog);
    QFETCH(QString, button);
    QFETCH(QString, question);
    Slots s;
    const int program = s.program(5, 3);
    s.start();
    if (QTest::currentTestFailed())
        return;
    s.command(dialog == u"Tsetidf" ? "N28" : "N8", s.node(program));
    QWidget* window = s.main->form(dialog);
    QVERIFY(window->isVisible());
    Messages::setNextAnswer(QMessageBox::Cancel);
    QTest::mouseClick(window->findChild<QPushButton*>(button), Qt::LeftButton);
    QTest::qWait(100);
    QCOMPARE(Messages::takeShown(), QStringList{question});
    QVERIFY(s.sent.isEmpty());
    QCOMPARE(s.store().program(program)->item, 5);
    QVERIFY(s.node(program));
    QVERIFY(window->isVisible());
}

void TestProgramSlots::bothWaitsForTheCardAndKeepsTheProjectOnTimeout()
{
    qvtest::PtyPeer silent; // takes every frame, answers none
    QVERIFY(silent.ok());
    Slots s;
    const int program = s.program(5, 3);
    s.start();
    s.useCard(silent);
    if (QTest::currentTestFailed())
        return;
    s.command("N8", s.node(program));
    QSignalSpy ended(s.delmsg(), &ProgramDeletionDialog::deletionFinished);
    Messages::setNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(s.delmsg()->deleteFromBothButton, Qt::LeftButton);
    QTRY_COMPARE(silent.frames.size(), 1);
    QCOMPARE(silent.frames.first(), BuildFrame(hex("0507"), 'D'));
    QVERIFY(ended.wait(kDeletionWaitMs + 2000));
    QCOMPARE(ended.first().at(0).toBool(), false);
    QCOMPARE(Messages::takeShown(), QStringList({kAskBoth, kTimeout}));
    // Nothing in the project changed, so it still matches the card.
    QCOMPARE(s.store().program(program)->item, 5);
    QVERIFY(s.node(program));
    QVERIFY(s.delmsg()->isVisible());
}

void TestProgramSlots::anEarlierReplyDoesNotEndTheNextWait()
{
    qvtest::PtyPeer peer; // answers only when the test says so
    QVERIFY(peer.ok());
    Slots s;
    const int program = s.program(5, 3);
    const int other = s.program(9, 1);
    s.start();
    s.useCard(peer);
    if (QTest::currentTestFailed())
        return;
    Link* link = s.services->link();

    // A 'D' reply while no deletion waits (a late one, or the answer to a clear), once the port is
    // in use: what the line holds before that is thrown away unread.
    QTRY_VERIFY(!link->isSettling());
    QSignalSpy replies(link->dispatcher(), &ReplyDispatcher::deletionDone);
    peer.write(DeletedReply());
    QVERIFY(replies.wait(3000));
    QVERIFY(link->replyState().DeletionDone);

    s.command("N8", s.node(program));
    QSignalSpy ended(s.delmsg(), &ProgramDeletionDialog::deletionFinished);
    Messages::setNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(s.delmsg()->deleteFromBothButton, Qt::LeftButton);
    QTRY_COMPARE(peer.frames.size(), 1);
    // Still waiting for its own answer: the project is untouched.
    QTest::qWait(300);
    QVERIFY(ended.isEmpty());
    QCOMPARE(Messages::takeShown(), QStringList{kAskBoth});
    QVERIFY(s.store().program(program));

    // The card's answer to this deletion ends it: now the project follows the card.
    peer.write(DeletedReply());
    QVERIFY(ended.wait(3000));
    QCOMPARE(ended.first().at(0).toBool(), true);
    QCOMPARE(Messages::takeShown(), QStringList{kDone});
    QVERIFY(!s.store().program(program));
    QVERIFY(!s.node(program));
    QVERIFY(s.store().program(other));
    QVERIFY(!s.delmsg()->isVisible());
}

QTEST_MAIN(TestProgramSlots)
#include "test_programslots.moc"
