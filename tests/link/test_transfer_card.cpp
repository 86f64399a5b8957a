// Program transfer end to end: the application's editor, send dialog and link against the
// standalone virtual card on a real pseudo-terminal.
#include "app/appservices.h"
#include "app/mainform.h"
#include "app/mainformfixture.h"
#include "editors/ui/texteditor.h"
#include "link/link.h"
#include "link/transferservice.h"
#include "link/ui/sendallform.h"
#include "encode/sentstate.h"
#include "ui/messages.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeWidget>

using namespace qv;

namespace {

// quorvex-card on a pseudo-terminal, set up for the sessions' 64 x 16 panel; its state is read
// from the dump it writes when stopped.
struct Card
{
    // The directory the card writes state.json into when it stops; QTemporaryDir removes it when
    // the Card is destroyed.
    QTemporaryDir dumpDir;
    QProcess process;
    QString path;

    explicit Card(const QStringList& extra = {})
    {
        // The card program is found through the QUORVEX_BIN environment variable. Options passed
        // by a test follow the fixed ones, so they can add behaviour such as withheld or delayed
        // answers.
        process.start(qEnvironmentVariable("QUORVEX_BIN") + QStringLiteral("/quorvex-card"),
                      QStringList{QStringLiteral("--pty"), QStringLiteral("--dump"), dumpDir.path(),
                                  QStringLiteral("--width"), QStringLiteral("64"), QStringLiteral("--height"),
                                  QStringLiteral("16")} +
                          extra);
        // The first line the card prints is the pseudo-terminal's path. If the program does not
        // start or print within 5 s each, path stays empty, which some tests check before going
        // on.
        if (process.waitForStarted(5000) && process.waitForReadyRead(5000))
            path = QString::fromLocal8Bit(process.readLine()).trimmed();
    }
    ~Card()
    {
        // Kills a card that stop() did not end, so no card process outlives the test.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(3000);
        }
    }
    QJsonObject stop()
    {
        if (process.state() != QProcess::NotRunning) {
            // Terminating lets the card end and write the dump read below; a dump that is absent
            // or unreadable gives an empty object.
            process.terminate();
            process.waitForFinished(5000);
        }
        QFile f(dumpDir.filePath(QStringLiteral("state.json")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    static QJsonObject slot(const QJsonObject& state, int number)
    {
        // A linear search of the dump's slots array by each entry's slot field. An empty result
        // means the card holds nothing in that slot, which the tests read as never written.
        for (const QJsonValue& v : state.value(QStringLiteral("slots")).toArray())
            if (v.toObject().value(QStringLiteral("slot")).toInt() == number)
                return v.toObject();
        return {};
    }
};

struct Session : qvtest::MainFixture
{
    AppServices* services = nullptr;
    int card = -1;
    QList<QByteArray> sent; // frames built by the application, in order

    // The card record has the same 64 x 16 size that the Card process was started with.
    Session() { card = qvtest::addCard(store(), QStringLiteral("站台"), 64, 16); }
    MainWindow& start(const QString& port)
    {
        MainWindow& w = show();
        // The services are created on the shown window before the port opens, so every test that
        // calls start() has the send dialog and the transfer service.
        services = new AppServices(w);
        // Shorter pauses around the screen frames keep dialog sends quick.
        services->transfers()->blankPauseMs = 50;
        services->transfers()->finalPauseMs = 50;
        // Every frame the link sends is recorded, including the screen frames that screenFrames()
        // reads.
        QObject::connect(services->link(), &Link::frameSent, services, [this](const QByteArray& f) { sent.append(f); });
        QString error;
        // A failed open only warns, so a test can start on a path that cannot be opened and then
        // check how sends are refused.
        if (!services->link()->openPort(port, 57600, &error))
            qWarning("cannot open %s: %s", qPrintable(port), qPrintable(error));
        return w;
    }
    TextProgramWindow* newEditor(const QString& text) { return newTextEditor(card, text); }
    TransferStatus& status() { return services->transfers()->status(); }
    QString screenFrames() const
    {
        QString letters;
        for (const QByteArray& f : sent)
            if (f.size() > 9 && f.at(8) == 'K')
                letters += QLatin1Char(f.at(9));
        return letters;
    }
    // Three saved text programs in slots 0, 1, 2.
    void threePrograms()
    {
        for (const char* text : {"一", "二", "三"}) {
            TextProgramWindow* e = newEditor(QString::fromUtf8(text));
            e->Save();
        }
    }
};

} // namespace

class TestTransferCard : public QObject
{
    Q_OBJECT
private slots:
    void editorSendArrivesInItsSlot();
    void dialogSendsThreeWithTheScreenBlanked();
    void droppedAcknowledgementStopsTheDialogSend();
    void lateAcknowledgementOfAnotherSlotDoesNotCount();
    void vanishedPortEndsTheTransfer();
    void dialogWithoutPortSaysSoAndStaysUsable();
    void dialogReportsRefusedPrograms();
    void progressHasAPaneOfItsOwn();
    void dialogListCountsScreensAsTheTreeDoes();
    void treeMarksFollowWhatTheCardHolds();
};

void TestTransferCard::editorSendArrivesInItsSlot()
{
    Card card;
    QVERIFY(!card.path.isEmpty());
    Session s;
    MainWindow& w = s.start(card.path);
    TextProgramWindow* e = s.newEditor(QStringLiteral("欢迎光临 Welcome"));
    // Effects and border are chosen by item data rather than by row, so the dump below holds the
    // same strings.
    e->entryEffectList->setCurrentIndex(e->entryEffectList->findData(QStringLiteral("3")));
    e->exitEffectList->setCurrentIndex(e->exitEffectList->findData(QStringLiteral("5")));
    e->borderList->setCurrentIndex(e->borderList->findData(QStringLiteral("6")));
    e->colourList->setCurrentIndex(1);
    e->fontList->setCurrentIndex(1);
    e->speedSpin->setValue(7);
    e->lastPageStaySpin->setValue(9);
    e->repeatSpin->setValue(2);
    e->sendButton->click();
    // Allows up to 5 s for the card's acknowledgement to reach the status counts.
    QTRY_COMPARE_WITH_TIMEOUT(s.status().okCount, 1, 5000);
    QTRY_COMPARE(w.replyPane->text(), w.TransferOkText());
    QCOMPARE(w.okCountPane->text(), QStringLiteral("ok: 1"));
    QCOMPARE(w.lostCountPane->text(), QStringLiteral("lose: 0"));

    // Stopping the card makes it write its dump; slot 0 holds the one program saved for this card.
    const QJsonObject slot = Card::slot(card.stop(), 0);
    QCOMPARE(slot.value(QStringLiteral("kind")).toString(), QStringLiteral("text"));
    QCOMPARE(slot.value(QStringLiteral("text")).toString(), QStringLiteral("欢迎光临 Welcome"));
    QCOMPARE(slot.value(QStringLiteral("entryEffect")).toString(), QStringLiteral("3"));
    QCOMPARE(slot.value(QStringLiteral("exitEffect")).toString(), QStringLiteral("5"));
    QCOMPARE(slot.value(QStringLiteral("border")).toString(), QStringLiteral("6"));
    QCOMPARE(slot.value(QStringLiteral("font")).toString(), QStringLiteral("1"));
    QCOMPARE(slot.value(QStringLiteral("speed")).toInt(), 7);
    QCOMPARE(slot.value(QStringLiteral("stay")).toInt(), 9);
    QCOMPARE(slot.value(QStringLiteral("repeat")).toInt(), 2);
}

void TestTransferCard::dialogSendsThreeWithTheScreenBlanked()
{
    Card card;
    Session s;
    MainWindow& w = s.start(card.path);
    s.threePrograms();
    SendProgramsDialog* d = s.services->sendDialog();
    QVERIFY(d->Fill(s.card, w.FramesWord()));
    QCOMPARE(d->programTree->topLevelItemCount(), 3);
    d->sendButton->click();
    // The button is disabled while the send runs and enabled again when it ends, and the later
    // waits use that to detect the end.
    QVERIFY(!d->sendButton->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(d->sendButton->isEnabled(), 10000);
    QTRY_COMPARE(d->progress->value(), 100);
    QTRY_COMPARE(w.okCountPane->text(), QStringLiteral("ok: 3"));
    // '2' before the programs and '1' after them: the screen is blanked during the send and
    // switched on again afterwards.
    QCOMPARE(s.screenFrames(), QStringLiteral("21"));
    // A send that went well says so too.
    QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("发送完成：3 个节目，3 块，全部收到应答。")});

    const QJsonObject state = card.stop();
    QCOMPARE(state.value(QStringLiteral("programBlocks")).toInt(), 3);
    QVERIFY(state.value(QStringLiteral("screenOn")).toBool());
    for (int slot = 0; slot < 3; ++slot)
        QVERIFY(!Card::slot(state, slot).isEmpty());
}

void TestTransferCard::droppedAcknowledgementStopsTheDialogSend()
{
    // With --drop-ack 2 the card leaves out one answer; the counts and the message below show that
    // it is the one for slot 1's block.
    Card card({QStringLiteral("--drop-ack"), QStringLiteral("2")});
    Session s;
    MainWindow& w = s.start(card.path);
    // A shorter limit, so the lost answer ends the send in under a second.
    s.services->transfers()->ackTimeoutMs = 800;
    s.threePrograms();
    SendProgramsDialog* d = s.services->sendDialog();
    QVERIFY(d->Fill(s.card, w.FramesWord()));
    d->sendButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(d->sendButton->isEnabled(), 10000);
    QCOMPARE(s.status().okCount, 1);
    QCOMPARE(s.status().loseCount, 1);
    // The pane shows the failure until the card's answer to the closing 'K' '1' replaces it with
    // the reply text, so only the counts are certain here.
    QTRY_COMPARE(w.lostCountPane->text(), QStringLiteral("lose: 1"));
    // The screen is still switched back on after the failure.
    QCOMPARE(s.screenFrames(), QStringLiteral("21"));
    // The operator is told which program and block, not only the status bar.
    QCOMPARE(Messages::takeShown(),
             QStringList{QStringLiteral("发送失败：节目“文本节目”第 1/1 块（槽位 1）没有收到控制卡的应答。")});

    const QJsonObject state = card.stop();
    QCOMPARE(state.value(QStringLiteral("programBlocks")).toInt(), 2); // the third was never written
    QVERIFY(Card::slot(state, 2).isEmpty());
}

void TestTransferCard::lateAcknowledgementOfAnotherSlotDoesNotCount()
{
    // The card answers late: the 300 ms limit of the first send runs out before the answer, while
    // the 3000 ms limit of the second send is long enough.
    Card card({QStringLiteral("--ack-delay"), QStringLiteral("600")});
    Session s;
    s.start(card.path);
    s.threePrograms();
    const QList<ProgramRow> rows = s.store().programsOfCard(s.card);

    // The first send gives up before the card answers …
    s.services->transfers()->ackTimeoutMs = 300;
    // Sent through AppServices rather than the job API, so only the lost count shows when it ends.
    s.services->sendProgram(rows[0].id);
    QTRY_COMPARE_WITH_TIMEOUT(s.status().loseCount, 1, 3000);
    // … and its late answer for slot 0 arrives while slot 1 is awaited.
    s.services->transfers()->ackTimeoutMs = 3000;
    QElapsedTimer clock;
    clock.start();
    // Slot 0's late answer arrives while this job runs; the service must spend it on the earlier
    // send, so this job ends only on its own delayed answer, hence the 500 ms floor below.
    ProgramTransferJob* job = s.services->transfers()->sendProgram(rows[1].id);
    QVERIFY(job);
    QSignalSpy done(job, &ProgramTransferJob::finished);
    QVERIFY(done.wait(5000));
    QVERIFY(done.first().first().toBool());
    QVERIFY2(clock.elapsed() >= 500, "the stray answer for slot 0 was taken for slot 1");
    QCOMPARE(s.status().okCount, 1);
}

void TestTransferCard::vanishedPortEndsTheTransfer()
{
    // The card hangs up after the screen-off frame and the first block.
    Card card({QStringLiteral("--hangup-after"), QStringLiteral("2")});
    Session s;
    s.start(card.path);
    // With a 5000 ms limit, finishing in under 4000 ms shows the end came from the vanished port
    // and not from a timeout.
    s.services->transfers()->ackTimeoutMs = 5000;
    s.threePrograms();
    SendProgramsDialog* d = s.services->sendDialog();
    QVERIFY(d->Fill(s.card, s.main->FramesWord()));
    QElapsedTimer clock;
    clock.start();
    d->sendButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(d->sendButton->isEnabled(), 10000);
    // The program list is usable again after the port vanished.
    QVERIFY(d->programTree->isEnabled());
    QCOMPARE(s.status().loseCount, 1);
    // The first block's answer may or may not arrive before the hang-up, so either count is
    // allowed.
    QVERIFY(s.status().okCount <= 1);
    QVERIFY2(clock.elapsed() < 4000, "the transfer waited for a port that is gone");
}

void TestTransferCard::dialogWithoutPortSaysSoAndStaysUsable()
{
    Session s;
    // A path that cannot be opened: start() only warns and the link stays closed.
    MainWindow& w = s.start(QStringLiteral("/dev/quorvex-missing"));
    // Discards whatever start() showed, so only the send's own message is compared.
    Messages::takeShown();
    s.threePrograms();
    SendProgramsDialog* d = s.services->sendDialog();
    // Done twice, to show that a refused send leaves the dialog ready for another attempt.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QVERIFY(d->Fill(s.card, w.FramesWord()));
        d->sendButton->click();
        QCOMPARE(Messages::takeShown(),
                 QStringList{QStringLiteral("端口未打开，无法发送。请在“通讯设置”中选择端口。")});
        QVERIFY(d->sendButton->isEnabled());
        QVERIFY(d->programTree->isEnabled());
    }
    // A send refused because no port is open counts nothing as lost.
    QCOMPARE(s.status().loseCount, 0);

    // In the operator's language.
    d->setLanguage(3);
    s.services->link()->close();
    QVERIFY(d->Fill(s.card, w.FramesWord()));
    d->sendButton->click();
    QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("The port is not open, so nothing can be sent. Choose a "
                                                               "port in Communication Settings.")});
}

void TestTransferCard::dialogReportsRefusedPrograms()
{
    Card card;
    Session s;
    MainWindow& w = s.start(card.path);
    s.threePrograms();
    // The second program sits in a slot the card does not have.
    const QList<ProgramRow> rows = s.store().programsOfCard(s.card);
    // Slot 201 is one the card does not have, so the dialog leaves this program out and names it
    // in the closing message while the other two are sent.
    QVERIFY(s.store().setProgramSlot(rows[1].id, 201));
    Messages::takeShown();
    SendProgramsDialog* d = s.services->sendDialog();
    QVERIFY(d->Fill(s.card, w.FramesWord()));
    d->sendButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(d->sendButton->isEnabled(), 10000);
    // Only the two programs in usable slots are sent and acknowledged.
    QCOMPARE(s.status().okCount, 2);
    QCOMPARE(Messages::takeShown(),
             QStringList{QStringLiteral("发送完成：2 个节目，2 块，全部收到应答。\n以下节目未发送：\n"
                                        "文本节目: 编号超限")});
}

void TestTransferCard::progressHasAPaneOfItsOwn()
{
    // Delayed answers keep each block pending long enough for the pane's intermediate values to be
    // seen.
    Card card({QStringLiteral("--ack-delay"), QStringLiteral("300")});
    Session s;
    MainWindow& w = s.start(card.path);
    s.threePrograms();
    SendProgramsDialog* d = s.services->sendDialog();
    QVERIFY(d->Fill(s.card, w.FramesWord()));
    d->sendButton->click();
    // Received bytes go on arriving; the progress stays readable in its own pane.
    QTRY_COMPARE_WITH_TIMEOUT(w.sendProgressPane->text(), QStringLiteral("1/3  33%"), 5000);
    QVERIFY(w.sendProgressPane->isVisible());
    // The card's bytes fill the received pane at the same time, which is why the progress needs a
    // pane of its own.
    QVERIFY(!w.receivedPane->text().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(w.sendProgressPane->text(), QStringLiteral("2/3  66%"), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(d->sendButton->isEnabled(), 10000);
    // The pane is hidden once the send ends.
    QVERIFY(!w.sendProgressPane->isVisible());
}

void TestTransferCard::dialogListCountsScreensAsTheTreeDoes()
{
    Session s;
    MainWindow& w = s.show();
    // There is no card or port here, since the list is built from the store alone; the services
    // are created without start().
    s.services = new AppServices(w);
    TextProgramWindow* e = s.newEditor(QStringLiteral("营业时间 9:00-21:00"));
    QVERIFY(e->Save());
    const ProgramRow row = s.store().programsOfCard(s.card).first();
    SendProgramsDialog* d = s.services->sendDialog();
    QVERIFY(d->Fill(s.card, w.FramesWord()));
    // Three screens on a 64 x 16 card, in one slot, and the start of the text.
    QTreeWidgetItem* listed = d->programTree->topLevelItem(0);
    // The label is the program name, then the slot in brackets followed by the screen count, then
    // the frames word, then a dash and the start of the text.
    QCOMPARE(listed->text(0),
             row.name + QStringLiteral("[0]3") + w.FramesWord() + QStringLiteral(" — 营业时间 9:00-21:00"));
    // The dialog and the main tree must show the same label and tooltip for the program.
    QCOMPARE(listed->text(0), w.FindProgramNode(row.id)->text(0));
    QCOMPARE(listed->toolTip(0), w.FindProgramNode(row.id)->toolTip(0));
}

void TestTransferCard::treeMarksFollowWhatTheCardHolds()
{
    Card card;
    QVERIFY(!card.path.isEmpty());
    Session s;
    // Language 3 is set before the window is shown, so the tooltip marks checked below are in
    // English.
    s.store().setLanguage(3);
    MainWindow& w = s.start(card.path);
    QList<TextProgramWindow*> editors;
    for (const char* text : {"one", "two", "three"}) {
        editors << s.newEditor(QString::fromUtf8(text));
        editors.last()->Save();
    }
    QList<int> ids;
    QTreeWidgetItem* cardNode = w.FindCardNode(s.card);
    // Program ids in the tree's order; the dialog's rows are checked by the same index later.
    for (int i = 0; i < cardNode->childCount(); ++i)
        ids << MainWindow::nodeId(cardNode->child(i));
    QCOMPARE(ids.size(), 3);
    auto state = [&w](int id) { return SentState(w.FindProgramNode(id)->data(0, MainWindow::kSentStateRole).toInt()); };
    auto tip = [&w](int id) { return w.FindProgramNode(id)->toolTip(0); };
    // Nothing is known yet of what this card holds: nothing is marked.
    for (int id : ids) {
        // Before any send to this card nothing is marked: the state is Unknown and there is no
        // icon.
        QCOMPARE(state(id), SentState::Unknown);
        QVERIFY(w.FindProgramNode(id)->icon(0).isNull());
    }

    SendProgramsDialog* d = s.services->sendDialog();
    auto sendFromDialog = [&] {
        d->sendButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(d->sendButton->isEnabled(), 10000);
    };
    QVERIFY(d->Fill(s.card, w.FramesWord()));
    sendFromDialog();
    // All three blocks were answered, so each program now matches what the card holds.
    QCOMPARE(s.status().okCount, 3);
    for (int id : ids) {
        QCOMPARE(state(id), SentState::Current);
        QVERIFY(w.FindProgramNode(id)->icon(0).isNull());
        QVERIFY(!tip(id).contains(QStringLiteral("sent")));
    }
    // A program added since is marked as never sent.
    TextProgramWindow* added = s.newEditor(QStringLiteral("four"));
    added->Save();
    // The fourth child of the card node is the program just saved.
    const int fourth = MainWindow::nodeId(cardNode->child(3));
    QCOMPARE(state(fourth), SentState::NeverSent);
    QVERIFY2(tip(fourth).contains(QStringLiteral("never sent")), qPrintable(tip(fourth)));
    QVERIFY(!w.FindProgramNode(fourth)->icon(0).isNull());

    // The second program edited and saved: marked, the others not.
    TextProgramWindow* e = editors[1];
    e->textEdit->setFocus();
    // A committed input-method string changes the text as typing would, so Save() stores an edited
    // program.
    QInputMethodEvent more;
    more.setCommitString(QStringLiteral(" more"));
    QCoreApplication::sendEvent(e->textEdit, &more);
    e->Save();
    QCOMPARE(state(ids[1]), SentState::Changed);
    QVERIFY2(tip(ids[1]).contains(QStringLiteral("changed since last sent")), qPrintable(tip(ids[1])));
    QCOMPARE(state(ids[0]), SentState::Current);
    QCOMPARE(state(ids[2]), SentState::Current);
    // The mark speaks the operator's language.
    s.switchLanguage(1);
    // The same mark appears in the tooltip under languages 1 and 2.
    QVERIFY(tip(ids[1]).contains(QStringLiteral("自上次发送后已修改")));
    s.switchLanguage(2);
    QVERIFY(tip(ids[1]).contains(QStringLiteral("自上次傳送後已修改")));

    // The dialog's button ticks exactly the changed program; sending it clears the mark.
    QVERIFY(d->Fill(s.card, w.FramesWord()));
    // The dialog's rows follow the tree's order, so rows 1 and 3 are ids[1] and fourth.
    d->changedButton->click();
    // The edited one and the one never sent.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(d->programTree->topLevelItem(i)->checkState(0), i == 1 || i == 3 ? Qt::Checked : Qt::Unchecked);
    sendFromDialog();
    // okCount is 2, not 5, so it counts only this send's blocks.
    QCOMPARE(s.status().okCount, 2);
    QCOMPARE(state(ids[1]), SentState::Current);
    QCOMPARE(state(fourth), SentState::Current);
    QVERIFY(w.FindProgramNode(ids[1])->icon(0).isNull());
    // Nothing differs any more: the button ticks nothing.
    d->changedButton->click();
    for (int i = 0; i < 4; ++i)
        QCOMPARE(d->programTree->topLevelItem(i)->checkState(0), Qt::Unchecked);
    // Drains the messages that the two sends showed.
    Messages::takeShown();
}

QTEST_MAIN(TestTransferCard)
#include "test_transfer_card.moc"
