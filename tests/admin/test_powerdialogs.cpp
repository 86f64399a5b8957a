// The power-schedule and alarm-text dialogs against a card: what their "发送" buttons send or
// refuse, what the card then holds, what a silent card or a missing port leaves behind, what every
// closing of the power schedule stores; and how the operator reaches them from the main window.
#include "admin/alarmtext.h"
#include "admin/payloads.h"
#include "admin/powerschedule.h"
#include "admin/ui/alarmdialog.h"
#include "admin/ui/powerdialog.h"
#include "app/appservices.h"
#include "app/mainform.h"
#include "app/mainformfixture.h"
#include "app/settingsdialogs.h"
#include "card/virtualcardtransport.h"
#include "link/link.h"
#include "link/ptypeer.h"
#include "link/ui/sendbutton.h"
#include "store/uitext.h"
#include "support/languagerows.h"
#include "support/storefixture.h"
#include "ui/messages.h"

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>
#include <QTimeEdit>
#include <QTreeWidget>

using namespace qv;
using qvtest::PtyPeer;

namespace {

// Where a bench's link goes: an in-process card that answers, no port at all, or a pseudo-terminal
// peer.
enum class Port { VirtualCard, None, Pty };

// A fresh store with one card, and a link to an in-process card of its own (or to a silent peer on
// a pseudo-terminal, or to no port at all). Records every frame the link sends.
struct CardBench
{
    qvtest::StoreFixture f;
    VirtualCard card;
    Link link;
    // Stays -1 until the constructor adds the card.
    int cardId = -1;
    QList<QByteArray> sent;

    // Messages are silenced and drained first, so nothing shown before the test counts toward what
    // it checks. The peer is dereferenced only for Port::Pty, so other ports may pass nullptr;
    // Port::None leaves the link without any transport.
    explicit CardBench(int language, Port port, PtyPeer* peer)
    {
        Messages::setSilent(true);
        Messages::takeShown();
        f.store->setLanguage(language);
        cardId = qvtest::addCard(*f.store, QStringLiteral("站台"), 128, 32);
        if (port == Port::VirtualCard) {
            auto transport = std::make_unique<VirtualCardTransport>(&card);
            QString error;
            // A virtual card that fails to open ends the whole run, since every later check
            // depends on it.
            if (!transport->open(115200, &error))
                qFatal("virtual card: %s", qPrintable(error));
            link.setTransport(std::move(transport), 115200);
        } else if (port == Port::Pty && !link.openPort(peer->path(), 57600)) {
            qFatal("pty peer did not open");
        }
        // The link is the context object, so the connection is dropped along with the link.
        QObject::connect(&link, &Link::frameSent, &link, [this](const QByteArray& frame) { sent << frame; });
    }
    // Letter and payload of the last frame sent, as hex.
    QByteArray lastFrame() const
    {
        // Empty when nothing went out, which compares unequal to every expected frame in the
        // tables.
        if (sent.isEmpty())
            return {};
        const QByteArray& f = sent.last();
        // The letter sits at byte 8 and the payload runs from byte 9 up to the last three bytes,
        // so a 21-byte frame yields its letter and 9 payload bytes.
        return QByteArray(1, f.at(8)).toHex() + f.mid(9, f.size() - 12).toHex();
    }
};

struct PowerBench : CardBench
{
    std::unique_ptr<PowerScheduleDialog> dialog;
    explicit PowerBench(int language = 1, Port port = Port::VirtualCard, PtyPeer* peer = nullptr)
        : CardBench(language, port, peer)
    {
        // Opened on the bench's card, with the name the caption shows.
        dialog = std::make_unique<PowerScheduleDialog>(f.store.get(), &link, language);
        dialog->openFor(cardId, QStringLiteral("站台"));
    }
    ~PowerBench() { dialog.reset(); }
    // Read fresh from the store on each call, so it reflects what the dialog stored at its last
    // closing.
    CardRow row() { return *f.store->cardById(cardId); }
};

struct AlarmBench : CardBench
{
    std::unique_ptr<AlarmTextDialog> dialog;
    explicit AlarmBench(int language = 1, Port port = Port::VirtualCard, PtyPeer* peer = nullptr)
        : CardBench(language, port, peer)
    {
        dialog = std::make_unique<AlarmTextDialog>(f.store.get(), &link, language);
        // The alarm dialog needs no card and is opened straight away.
        dialog->openDialog();
    }
    ~AlarmBench() { dialog.reset(); }
};

// The messages shown from now until the first one comes (at most `ms`).
QStringList awaitMessages(int ms = 5000)
{
    QStringList shown;
    QElapsedTimer clock;
    clock.start();
    while (shown.isEmpty() && clock.elapsed() < ms) {
        QTest::qWait(10);
        shown += Messages::takeShown();
    }
    return shown;
}

// Sets a check box or radio button the way the operator does: a click, which a disabled control
// does not take.
void setTicked(QAbstractButton* b, bool on)
{
    // Clicks only when the state differs, so a click a disabled control ignores leaves the state
    // unchanged for the caller to check.
    if (b->isChecked() != on)
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2));
}

// Commits `text` into the focused edit as an input method does.
void commit(QLineEdit* edit, const QString& text)
{
    // Unlike setText, this passes through the edit's own input handling, so any limit the dialog
    // puts on typed text applies.
    edit->setFocus();
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(edit, &event);
}

QByteArray gbk(const QString& text)
{
    // The alarm text reaches the card as GBK; payloads and stored text are compared against this
    // encoding.
    return QStringEncoder("GBK").encode(text);
}

} // namespace

class TestPowerDialogs : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test function, so a message left by an earlier test never counts in the
    // next one.
    void init()
    {
        Messages::setSilent(true);
        Messages::takeShown();
    }

    // ---- power schedule
    void powerSendsWhatItShowsOrRefuses_data();
    void powerSendsWhatItShowsOrRefuses();
    void powerEnablingFollowsTheChoices();
    void powerEveryClosingStores_data();
    void powerEveryClosingStores();
    void powerSilentCardLeavesTheButtonBlue_data();
    void powerSilentCardLeavesTheButtonBlue();

    // ---- alarm text
    void alarmTextReachesTheCard_data();
    void alarmTextReachesTheCard();
    void alarmEditTakesNoMoreThanTheCardTakes();
    void alarmTooLongIsRefusedBeforeSending();
    void alarmLackingCharactersAreNamedFirst_data();
    void alarmLackingCharactersAreNamedFirst();
    void alarmWithoutPortKeepsTheButtonBlue();

    // ---- from the main window
    void powerOpensForTheSelectedCard();
    void accessCodeGuardsTheAlarm();
    void textsFollowTheLanguage_data() { qvtest::addLanguageRows(); }
    void textsFollowTheLanguage();
};

// Times travel as hour and minute bytes after the letter 4f ('O') and the mode digit: 12:00 is
// 0c00 and 23:59 is 173b. A row with an empty frame must be refused with exactly its message.
void TestPowerDialogs::powerSendsWhatItShowsOrRefuses_data()
{
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<bool>("firstUsed");
    QTest::addColumn<QTime>("firstOn");
    QTest::addColumn<QTime>("firstOff");
    QTest::addColumn<bool>("secondUsed");
    QTest::addColumn<QTime>("secondOn");
    QTest::addColumn<QTime>("secondOff");
    QTest::addColumn<QByteArray>("frame");  // letter and payload, hex; empty: refused
    QTest::addColumn<QString>("message");   // the refusal
    const QTime t0000(0, 0), t0800(8, 0), t1200(12, 0), t1400(14, 0), t2200(22, 0), t0930(9, 30);
    QTest::addRow("group 1 only") << true << true << t0800 << t1200 << false << t1400 << t2200
                                  << QByteArray("4f" "31" "0800" "0c00" "0000" "0000") << QString();
    QTest::addRow("both groups") << true << true << t0800 << t1200 << true << t1400 << t2200
                                 << QByteArray("4f" "31" "0800" "0c00" "0e00" "1600") << QString();
    QTest::addRow("equal times") << true << true << t0930 << t0930 << false << t1400 << t2200
                                 << QByteArray("4f" "31" "091e" "091e" "0000" "0000") << QString();
    // With group 1 out of use, zeros go in its place, while group 2's equal times are accepted.
    QTest::addRow("group 2 only") << true << false << t0800 << t1200 << true << QTime(23, 59) << QTime(23, 59)
                                  << QByteArray("4f" "31" "0000" "0000" "173b" "173b") << QString();
    QTest::addRow("no automatic power-off") << false << true << t0800 << t1200 << true << t1400 << t2200
                                            << QByteArray("4f" "30" "0000" "0000" "0000" "0000") << QString();
    // 00:00 to 00:00 counts as no group at all and gets the same refusal as both groups out of
    // use.
    QTest::addRow("00:00 to 00:00 alone") << true << true << t0000 << t0000 << false << t1400 << t2200 << QByteArray()
                                          << QStringLiteral("至少选择一组关机时间");
    QTest::addRow("both groups out of use") << true << false << t0800 << t1200 << false << t1400 << t2200
                                            << QByteArray() << QStringLiteral("至少选择一组关机时间");
    QTest::addRow("off before on") << true << true << t1200 << QTime(11, 59) << false << t1400 << t2200 << QByteArray()
                                   << QStringLiteral("关机时间必须大于开机时间");
    // The order check covers group 2 too: 22:00 to 14:00 is refused even though group 1 is fine.
    QTest::addRow("off before on in group 2") << true << true << t0800 << t1200 << true << t2200 << t1400
                                              << QByteArray() << QStringLiteral("关机时间必须大于开机时间");
}

void TestPowerDialogs::powerSendsWhatItShowsOrRefuses()
{
    QFETCH(bool, automatic);
    QFETCH(bool, firstUsed);
    QFETCH(QTime, firstOn);
    QFETCH(QTime, firstOff);
    QFETCH(bool, secondUsed);
    QFETCH(QTime, secondOn);
    QFETCH(QTime, secondOff);
    QFETCH(QByteArray, frame);
    QFETCH(QString, message);
    PowerBench b;
    PowerScheduleDialog& d = *b.dialog;
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // The operator's way: the mode first, which makes the groups usable, then each group.
    setTicked(automatic ? d.autoPowerOffRadio : d.noAutoPowerOffRadio, true);
    // Without automatic power-off the group boxes stay disabled and keep their opening state, both
    // ticked.
    if (automatic) {
        setTicked(d.group1Check, firstUsed);
        setTicked(d.group2Check, secondUsed);
    }
    // setTime works on disabled edits as well, so every row sets all four.
    d.group1OnEdit->setTime(firstOn);
    d.group1OffEdit->setTime(firstOff);
    d.group2OnEdit->setTime(secondOn);
    d.group2OffEdit->setTime(secondOff);
    // Sending clears the main window's reply pane exactly once; a refusal must leave it alone.
    QSignalSpy cleared(&d, &PowerScheduleDialog::replyPaneCleared);

    d.sendButton->click();
    // A refusal shows exactly its one message and leaves the button unsent. Nothing goes on the
    // wire even after a short wait, and the card stays without automatic power-off.
    if (frame.isEmpty()) {
        QCOMPARE(Messages::takeShown(), QStringList{message});
        QVERIFY(!SendButton::isSent(d.sendButton));
        QCOMPARE(cleared.size(), 0);
        QTest::qWait(30);
        QVERIFY(b.sent.isEmpty());
        QVERIFY(!b.card.power().automatic);
        return;
    }
    // When accepted, the button shows sent until the reply, and the single frame matches the row.
    QVERIFY(SendButton::isSent(d.sendButton));
    QCOMPARE(cleared.size(), 1);
    QCOMPARE(b.sent.size(), 1);
    QCOMPARE(b.lastFrame(), frame);
    // The card's 'O' turns the button white, and the card keeps the schedule.
    QTRY_VERIFY(!SendButton::isSent(d.sendButton));
    QVERIFY(Messages::takeShown().isEmpty());
    QCOMPARE(b.card.power().automatic, automatic);
    // Skips the letter and mode byte, leaving the eight time bytes the card must now hold one for
    // one.
    const QByteArray times = QByteArray::fromHex(frame).mid(2);
    for (int i = 0; i < 8; ++i)
        QCOMPARE(int(b.card.power().times[size_t(i)]), int(quint8(times.at(i))));
}

void TestPowerDialogs::powerEnablingFollowsTheChoices()
{
    PowerBench b;
    PowerScheduleDialog& d = *b.dialog;
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // A card never given a schedule: no automatic power-off, both groups ticked, their defaults.
    QVERIFY(d.noAutoPowerOffRadio->isChecked());
    QVERIFY(d.group1Check->isChecked() && d.group2Check->isChecked());
    QCOMPARE(d.group1OnEdit->time(), QTime(8, 0));
    QCOMPARE(d.group1OffEdit->time(), QTime(12, 0));
    QCOMPARE(d.group2OnEdit->time(), QTime(14, 0));
    QCOMPARE(d.group2OffEdit->time(), QTime(22, 0));
    QCOMPARE(d.group1OnEdit->displayFormat(), QStringLiteral("HH:mm"));
    // The groups panel starts disabled, because no automatic power-off is chosen.
    QVERIFY(!d.groupsPanel->isEnabled());
    // The group boxes do not take a click while the groups are unusable.
    setTicked(d.group1Check, false);
    QVERIFY(d.group1Check->isChecked());

    setTicked(d.autoPowerOffRadio, true);
    QVERIFY(d.groupsPanel->isEnabled());
    QVERIFY(d.group1Check->isEnabled() && d.group2Check->isEnabled());
    // Unticking a group disables only its own two time edits; the other group's edits stay usable.
    setTicked(d.group1Check, false);
    QVERIFY(!d.group1Check->isChecked());
    QVERIFY(!d.group1OnEdit->isEnabled() && !d.group1OffEdit->isEnabled());
    QVERIFY(d.group2OnEdit->isEnabled() && d.group2OffEdit->isEnabled());
    setTicked(d.group2Check, false);
    QVERIFY(!d.group2OnEdit->isEnabled() && !d.group2OffEdit->isEnabled());
    setTicked(d.group1Check, true);
    QVERIFY(d.group1OnEdit->isEnabled() && d.group1OffEdit->isEnabled());

    // The two modes are exclusive radio buttons, and going back to none disables the whole panel
    // again.
    setTicked(d.noAutoPowerOffRadio, true);
    QVERIFY(!d.groupsPanel->isEnabled());
    QVERIFY(!d.autoPowerOffRadio->isChecked());
}

void TestPowerDialogs::powerEveryClosingStores_data()
{
    QTest::addColumn<int>("how");
    QTest::addRow("Esc") << 0;
    QTest::addRow("close box") << 1;
    QTest::addRow("after sending") << 2;
}

void TestPowerDialogs::powerEveryClosingStores()
{
    QFETCH(int, how);
    PowerBench b;
    PowerScheduleDialog& d = *b.dialog;
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // powerMode 0 means no schedule has been stored for this card yet.
    QCOMPARE(b.row().powerMode, 0); // nothing stored before the first closing
    setTicked(d.autoPowerOffRadio, true);
    setTicked(d.group2Check, false);
    // A time changed with the keys counts without leaving the picker.
    d.group1OnEdit->setFocus();
    d.group1OnEdit->setCurrentSection(QDateTimeEdit::HourSection);
    // Two steps down in the hour section take 08:00 to 06:00, which must be stored even though
    // focus never leaves the edit.
    QTest::keyClick(d.group1OnEdit, Qt::Key_Down);
    QTest::keyClick(d.group1OnEdit, Qt::Key_Down);
    // Group 2's off time changes while group 2 is out of use, and it is stored all the same.
    d.group2OffEdit->setTime(QTime(23, 30));
    // Each closing route must store the same row: Esc, closing the window, and closing after a
    // reply.
    switch (how) {
    case 0:
        QTest::keyClick(&d, Qt::Key_Escape);
        break;
    case 1:
        d.close();
        break;
    case 2:
        d.sendButton->click();
        // Waits for the card's reply before closing, so the row is stored after the send
        // completes.
        QTRY_VERIFY(!SendButton::isSent(d.sendButton));
        d.close();
        break;
    }
    QVERIFY(!d.isVisible());
    const CardRow row = b.row();
    // The mode is stored as the character code of the digit '1'.
    QCOMPARE(row.powerMode, int('1'));
    QVERIFY(row.firstEnabled);
    QVERIFY(!row.secondEnabled);
    QCOMPARE(QStringList({row.firstOn, row.firstOff, row.secondOn, row.secondOff}),
             QStringList({"06:00:00", "12:00:00", "14:00:00", "23:30:00"}));

    // Opened again, it shows the row as stored, with the groups usable as they were left.
    d.showSchedule(DefaultPowerSchedule());
    d.openFor(b.cardId, QStringLiteral("站台"));
    QVERIFY(d.autoPowerOffRadio->isChecked());
    QVERIFY(d.groupsPanel->isEnabled());
    QVERIFY(!d.group2Check->isChecked());
    QVERIFY(!d.group2OnEdit->isEnabled());
    QCOMPARE(d.group1OnEdit->time(), QTime(6, 0));
    QCOMPARE(d.group2OffEdit->time(), QTime(23, 30));
    // Rejecting also stores: the mode becomes '0' and the stored times are kept.
    setTicked(d.noAutoPowerOffRadio, true);
    d.reject();
    QCOMPARE(b.row().powerMode, int('0'));
    QCOMPARE(b.row().firstOn, QStringLiteral("06:00:00"));
}

void TestPowerDialogs::powerSilentCardLeavesTheButtonBlue_data()
{
    QTest::addColumn<int>("how");
    QTest::addRow("silent card") << 0;
    QTest::addRow("no port open") << 1;
}

void TestPowerDialogs::powerSilentCardLeavesTheButtonBlue()
{
    QFETCH(int, how);
    PtyPeer peer; // never answers
    QVERIFY(peer.ok());
    // Language 3 sets the message text; the "no port open" row uses Port::None and never touches
    // the peer.
    PowerBench b(3, how == 1 ? Port::None : Port::Pty, &peer);
    PowerScheduleDialog& d = *b.dialog;
    const int limit = 500;
    // A 500 ms reply limit keeps the test short; the click itself must return in under half of
    // that.
    d.setReplyLimitMs(limit);
    setTicked(d.autoPowerOffRadio, true);
    QElapsedTimer clock;
    clock.start();
    d.sendButton->click();
    // Nothing waits inside the click.
    QVERIFY2(clock.elapsed() < limit / 2, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(SendButton::isSent(d.sendButton));
    // On the pseudo-terminal the frame does go out, and the peer receives exactly one.
    if (how == 0)
        QTRY_COMPARE(peer.frames.size(), 1);
    // The no-answer message comes once. The button stays in its sent state, and waiting one more
    // limit brings no second message.
    QCOMPARE(awaitMessages(), QStringList{UiText("admin.noAnswer", 3)});
    QVERIFY(SendButton::isSent(d.sendButton));
    QTest::qWait(limit);
    QVERIFY(Messages::takeShown().isEmpty());
    QVERIFY(SendButton::isSent(d.sendButton));
}

void TestPowerDialogs::alarmTextReachesTheCard_data()
{
    QTest::addColumn<QString>("text"); // null: the default text as the dialog opens
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("stay");
    QTest::addColumn<int>("payloadBytes");
    // payloadBytes is 12 header bytes plus the GBK text. Eight Chinese characters give 16 (28 in
    // all); "Bus 42 " gives seven ASCII bytes and two Chinese characters add four, so 11.
    QTest::addRow("default text") << QString() << 5 << 5 << 28;
    QTest::addRow("empty text, speed 1, stay 0") << QStringLiteral("") << 1 << 0 << 12;
    QTest::addRow("fastest, longest stay") << QStringLiteral("Bus 42 报警") << 255 << 255 << 12 + 11;
}

void TestPowerDialogs::alarmTextReachesTheCard()
{
    QFETCH(QString, text);
    QFETCH(int, speed);
    QFETCH(int, stay);
    QFETCH(int, payloadBytes);
    AlarmBench b;
    AlarmTextDialog& d = *b.dialog;
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // The dialog opens with the default text and 5 for both speed and stay. The default row's 5
    // and 5 match these, so the same checks hold for it.
    QCOMPARE(d.alarmTextEdit->text(), QStringLiteral("我被打劫请报警！"));
    QCOMPARE(d.speedSpin->value(), 5);
    QCOMPARE(d.holdSpin->value(), 5);
    // Eight Chinese characters at two bytes each use 16 of the 188 bytes.
    QCOMPARE(d.byteCount->text(), QStringLiteral("16/188 字节"));
    if (!text.isNull()) {
        // Cleared with the keys, then typed by commit, unless the row wants an empty text.
        d.alarmTextEdit->selectAll();
        QTest::keyClick(d.alarmTextEdit, Qt::Key_Delete);
        if (!text.isEmpty())
            commit(d.alarmTextEdit, text);
        d.speedSpin->setValue(speed);
        d.holdSpin->setValue(stay);
    } else {
        text = d.alarmTextEdit->text();
    }

    d.sendButton->click();
    QVERIFY(SendButton::isSent(d.sendButton));
    QCOMPARE(b.sent.size(), 1);
    // lastFrame gives letter and payload as hex; turned back into bytes, byte 0 is the letter.
    const QByteArray frame = QByteArray::fromHex(b.lastFrame());
    QCOMPARE(frame.at(0), 'B');
    const QByteArray payload = frame.mid(1);
    QCOMPARE(payload.size(), payloadBytes);
    QCOMPARE(quint8(payload.at(0)), quint8(speed));
    QCOMPARE(quint8(payload.at(1)), quint8(stay));
    // Ten 0x01 bytes sit between stay and text, whatever the settings.
    QCOMPARE(payload.mid(2, 10), QByteArray(10, char(0x01)));
    QCOMPARE(payload.mid(12), gbk(text));
    // No reply is awaited: the button turns white once the frame has left, and the dialog says so.
    QTRY_VERIFY(!SendButton::isSent(d.sendButton));
    QCOMPARE(d.sendState->text(), UiText("alarm.sent", 1));
    QVERIFY(Messages::takeShown().isEmpty());
    // The card stores speed, stay and the GBK bytes of the text, checked here by decoding them
    // back.
    QTRY_VERIFY(b.card.alarm().set);
    QCOMPARE(b.card.alarm().speed, speed);
    QCOMPARE(b.card.alarm().stay, stay);
    QCOMPARE(QStringDecoder("GBK").decode(b.card.alarm().text), text);
}

void TestPowerDialogs::alarmEditTakesNoMoreThanTheCardTakes()
{
    AlarmBench b;
    AlarmTextDialog& d = *b.dialog;
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    d.alarmTextEdit->clear();
    // 94 Chinese characters are 188 bytes: all the card takes.
    commit(d.alarmTextEdit, QString(90, QChar(0x8B66)));
    for (int i = 0; i < 4; ++i)
        commit(d.alarmTextEdit, QStringLiteral("报"));
    QCOMPARE(d.alarmTextEdit->text().size(), 94);
    QCOMPARE(d.byteCount->text(), QStringLiteral("188/188 字节"));
    // Neither one more Chinese character nor one more letter goes in.
    commit(d.alarmTextEdit, QStringLiteral("警"));
    QTest::keyClick(d.alarmTextEdit, Qt::Key_A);
    QCOMPARE(d.alarmTextEdit->text().size(), 94);
    // A letter fits where a Chinese character was.
    QTest::keyClick(d.alarmTextEdit, Qt::Key_Backspace);
    QTest::keyClicks(d.alarmTextEdit, QStringLiteral("ab"));
    QCOMPARE(d.alarmTextEdit->text(), QString(90, QChar(0x8B66)) + QStringLiteral("报报报ab"));
    QCOMPARE(d.byteCount->text(), QStringLiteral("188/188 字节"));
    QTest::keyClicks(d.alarmTextEdit, QStringLiteral("c"));
    QCOMPARE(d.alarmTextEdit->text().right(2), QStringLiteral("ab"));
    // Counted in bytes, not characters: 188 letters fit, more do not, pasted or not.
    d.alarmTextEdit->clear();
    QTest::keyClicks(d.alarmTextEdit, QString(188, u'x'));
    QCOMPARE(d.alarmTextEdit->text().size(), 188);
    d.alarmTextEdit->clear();
    // A commit that would pass the limit is dropped whole, not cut to fit.
    commit(d.alarmTextEdit, QString(189, u'x'));
    QCOMPARE(d.alarmTextEdit->text(), QString());
    // An empty text is still sent, and the card stores it as no bytes.
    d.sendButton->click();
    QTRY_VERIFY(b.card.alarm().set);
    QCOMPARE(b.card.alarm().text, QByteArray());
}

void TestPowerDialogs::alarmTooLongIsRefusedBeforeSending()
{
    AlarmBench b;
    AlarmTextDialog& d = *b.dialog;
    // Text the edit did not check (set by a program, as the language table sets its default).
    d.alarmTextEdit->setText(QString(95, QChar(0x8B66)));
    // 95 × 2 = 190 bytes, shown against the 188 limit even though typing would never have let it
    // in.
    QCOMPARE(d.byteCount->text(), QStringLiteral("190/188 字节"));
    d.sendButton->click();
    const QStringList shown = Messages::takeShown();
    // Refused before anything goes out, with a message naming both the size and the limit.
    QCOMPARE(shown, QStringList{AlarmTooLongText(190, 1)});
    QVERIFY(shown.first().contains(QStringLiteral("190")) && shown.first().contains(QStringLiteral("188")));
    QVERIFY(!SendButton::isSent(d.sendButton));
    QTest::qWait(30);
    QVERIFY(b.sent.isEmpty());
    QVERIFY(!b.card.alarm().set);
}

void TestPowerDialogs::alarmLackingCharactersAreNamedFirst_data()
{
    QTest::addColumn<int>("answer");
    QTest::addRow("sent anyway") << int(QMessageBox::Ok);
    QTest::addRow("cancelled") << int(QMessageBox::Cancel);
}

void TestPowerDialogs::alarmLackingCharactersAreNamedFirst()
{
    QFETCH(int, answer);
    AlarmBench b;
    AlarmTextDialog& d = *b.dialog;
    d.alarmTextEdit->clear();
    // GBK has Ω but not the emoji, which appears twice.
    commit(d.alarmTextEdit, QStringLiteral("救命😀Ω😀"));
    // Messages are silent, so the answer to the coming question is set before the click.
    Messages::setNextAnswer(QMessageBox::StandardButton(answer));
    d.sendButton->click();
    // The same question the text editor asks before it sends.
    QCOMPARE(Messages::takeShown(), QStringList{UiText("editor.missingGlyphs", 1).arg(QStringLiteral("😀"))});
    // Cancel sends nothing and leaves the button unsent.
    if (answer == QMessageBox::Cancel) {
        QVERIFY(!SendButton::isSent(d.sendButton));
        QTest::qWait(30);
        QVERIFY(b.sent.isEmpty());
        return;
    }
    QTRY_VERIFY(b.card.alarm().set);
    // When sent anyway, each missing character goes as '?' and the rest as GBK.
    QCOMPARE(b.card.alarm().text, gbk(QStringLiteral("救命")) + '?' + gbk(QStringLiteral("Ω")) + '?');
}

void TestPowerDialogs::alarmWithoutPortKeepsTheButtonBlue()
{
    AlarmBench b(3, Port::None, nullptr);
    AlarmTextDialog& d = *b.dialog;
    d.sendButton->click();
    // The button still turns to sent on the click and stays that way with no port. The failure
    // shows both as a message and in the dialog's state line.
    QVERIFY(SendButton::isSent(d.sendButton));
    QCOMPARE(awaitMessages(), QStringList{UiText("alarm.notSent", 3)});
    QVERIFY(SendButton::isSent(d.sendButton));
    QCOMPARE(d.sendState->text(), UiText("alarm.notSent", 3));
    // Opened again, the dialog has nothing to say about the last try.
    d.reject();
    d.openDialog();
    QCOMPARE(d.sendState->text(), QString());
}

namespace {

// The whole application in `language` with one card holding a program, on the virtual card.
struct App : qvtest::MainFixture
{
    int card = -1;
    int program = -1;
    AppServices* services = nullptr;
    // Counts the access-code dialogs the helper has answered.
    int asked = 0;

    // The device setting points the main window's link at the virtual card installed here, which
    // the tests then read through SharedVirtualCard. Messages are silenced before the window is
    // built, and anything shown at start-up is drained.
    explicit App(int language = 1) : MainFixture(language)
    {
        InstallVirtualCard();
        card = qvtest::addCard(store(), QStringLiteral("站台"), 64, 16);
        program = qvtest::addProgram(store(), card, 1, 2, RichTextProgram);
        CommSettings comm = store().commSettings();
        comm.device = kVirtualCardPort;
        store().setCommSettings(comm);
        Messages::setSilent(true);
        main = std::make_unique<MainWindow>(f.store.get());
        services = new AppServices(*main);
        main->show();
        if (!QTest::qWaitForWindowExposed(main.get()))
            qWarning("main window not exposed");
        Messages::takeShown();
    }
    // The dialogs are looked up by these form names.
    PowerScheduleDialog* power() { return main->form<PowerScheduleDialog>(QStringLiteral("Tautodownf")); }
    AlarmTextDialog* alarm() { return main->form<AlarmTextDialog>(QStringLiteral("TAlarmf")); }
    // Answers the access-code dialog the next command brings up: each code in turn, then Cancel
    // unless the last one was accepted.
    void answerCode(QStringList codes)
    {
        // Runs when the next modal dialog appears; a dialog of any other type fails the check,
        // which ends the lambda.
        qvtest::onNextModal([this, codes](QDialog* d) {
            ++asked;
            auto* pass = qobject_cast<AccessCodeDialog*>(d);
            QVERIFY(pass);
            for (const QString& code : codes) {
                pass->codeEdit->setText(code);
                pass->okButton->click();
                // A code that closes the dialog was accepted, so Cancel is not pressed.
                if (!pass->isVisible())
                    return;
            }
            pass->cancelButton->click();
        });
    }
};

} // namespace

void TestPowerDialogs::powerOpensForTheSelectedCard()
{
    App app;
    PowerScheduleDialog* d = app.power();
    QVERIFY(d);
    // The command under this name opens the power-schedule dialog.
    QAction* error = app.main->command(QStringLiteral("Error"));
    // Without a card selected there is nothing to open it for.
    app.tree()->clearSelection();
    app.tree()->setCurrentItem(nullptr);
    // With nothing selected, the command is disabled.
    QVERIFY(!error->isEnabled());
    QTreeWidgetItem* programNode = app.main->FindProgramNode(app.program);
    QVERIFY(programNode);
    programNode->setExpanded(true);
    QVERIFY(programNode->childCount() == 2);
    // A page node's card, as a card node's.
    app.select(programNode->child(1));
    QVERIFY(error->isEnabled());
    app.trigger("Error");
    QVERIFY(d->isVisible());
    // Opened for the page's card, and the caption names that card.
    QCOMPARE(d->currentCardId, app.card);
    QCOMPARE(d->windowTitle(), QStringLiteral("自动关机 站台"));

    setTicked(d->autoPowerOffRadio, true);
    setTicked(d->group2Check, false);
    // The reply pane is filled first so the test can see the send clear it, then fill it with the
    // reply text once the card answers.
    app.main->replyPane->setText(QStringLiteral("x"));
    d->sendButton->click();
    QVERIFY(app.main->replyPane->text().isEmpty());
    QTRY_VERIFY(!SendButton::isSent(d->sendButton));
    QTRY_COMPARE(app.main->replyPane->text(), app.main->ReplyText());
    // The shared card holds 08:00 to 12:00 for group 1 and zeros for the unused group 2.
    const CardPowerSchedule& held = SharedVirtualCard()->power();
    QVERIFY(held.automatic);
    QCOMPARE((std::array<int, 8>{held.times[0], held.times[1], held.times[2], held.times[3], held.times[4],
                                 held.times[5], held.times[6], held.times[7]}),
             (std::array<int, 8>{8, 0, 12, 0, 0, 0, 0, 0}));
    QTest::keyClick(d, Qt::Key_Escape);
    QVERIFY(!d->isVisible());
    // Esc closed the dialog and stored the mode as '1', with group 2 out of use.
    QCOMPARE(app.store().cardById(app.card)->powerMode, int('1'));
    QVERIFY(!app.store().cardById(app.card)->secondEnabled);

    // The next opening shows what was stored; no access code is asked for it.
    app.select(app.main->FindCardNode(app.card));
    app.trigger("Error");
    QVERIFY(d->isVisible());
    QVERIFY(d->autoPowerOffRadio->isChecked());
    QVERIFY(!d->group2Check->isChecked());
    // asked stays 0, because no access code is asked for the power schedule.
    QCOMPARE(app.asked, 0);
    d->reject();
}

void TestPowerDialogs::accessCodeGuardsTheAlarm()
{
    App app;
    AlarmTextDialog* d = app.alarm();
    QVERIFY(d);
    // The command under this name opens the alarm-text dialog behind an access code.
    QAction* warning = app.main->command(QStringLiteral("Warning"));
    // The alarm is the vehicle's, not a card node's: no selection needed.
    app.tree()->clearSelection();
    app.tree()->setCurrentItem(nullptr);
    QVERIFY(warning->isEnabled());
    QVERIFY(warning->toolTip().contains(UiText("guide.needsAccessCode", 1)));

    // A wrong code, then Cancel: nothing opens.
    app.answerCode({QStringLiteral("123")});
    app.trigger("Warning");
    QCOMPARE(app.asked, 1);
    QCOMPARE(Messages::takeShown(), QStringList{app.main->accessCodeDialog->WrongCodeText});
    QVERIFY(!d->isVisible());
    // Cancel straight away opens nothing either.
    app.answerCode({});
    app.trigger("Warning");
    QCOMPARE(app.asked, 2);
    QVERIFY(!d->isVisible());

    // The code opens it, and the text goes to the card.
    app.answerCode({QStringLiteral("574")});
    app.trigger("Warning");
    QCOMPARE(app.asked, 3);
    QVERIFY(d->isVisible());
    QCOMPARE(d->windowTitle(), QStringLiteral("报警信息"));
    d->sendButton->click();
    QTRY_VERIFY(!SendButton::isSent(d->sendButton));
    QTRY_COMPARE(QStringDecoder("GBK").decode(SharedVirtualCard()->alarm().text), QStringLiteral("我被打劫请报警！"));
    d->accept();

    // Every opening asks again.
    app.answerCode({QStringLiteral("574")});
    app.trigger("Warning");
    // asked reaches 4, one access-code dialog per opening.
    QCOMPARE(app.asked, 4);
    QVERIFY(d->isVisible());
    d->reject();
}

void TestPowerDialogs::textsFollowTheLanguage()
{
    QFETCH(int, language);
    // Built in language 1 and switched afterwards, so the texts must follow a change made while
    // both dialogs exist.
    App app(1);
    // The power dialog needs a card selection to open; the alarm dialog is only looked up.
    app.select(app.main->FindCardNode(app.card));
    app.trigger("Error");
    PowerScheduleDialog* power = app.power();
    QVERIFY(power->isVisible());
    AlarmTextDialog* alarm = app.alarm();
    // A text of the operator's survives the change; the default text would not.
    alarm->alarmTextEdit->clear();
    // Three Chinese characters, 6 bytes, as the byte count below checks.
    commit(alarm->alarmTextEdit, QStringLiteral("请报警"));
    if (language != 1) {
        app.switchLanguage(language);
        // Drains any message the switch showed.
        Messages::takeShown();
    }
    // Texts are compared by row number with the main window's table in the chosen language.
    const QStringList rows = app.store().texts(QStringLiteral("主窗口"), language);
    QCOMPARE(power->noAutoPowerOffRadio->text(), rows.value(106));
    QCOMPARE(power->group1Check->text(), rows.value(108));
    QCOMPARE(power->group1OffLabel->text(), rows.value(111));
    QCOMPARE(power->group2OffLabel->text(), rows.value(111));
    QCOMPARE(power->sendButton->text(), rows.value(35));
    QCOMPARE(power->windowTitle(), UiText("power.caption", language).arg(QStringLiteral("站台")));
    QCOMPARE(alarm->windowTitle(), rows.value(183));
    QCOMPARE(alarm->alarmNote->text(), rows.value(186));
    QCOMPARE(alarm->sendButton->text(), rows.value(35));
    QCOMPARE(alarm->alarmTextEdit->text(), QStringLiteral("请报警"));
    QCOMPARE(alarm->byteCount->text(), UiText("alarm.byteCount", language).arg(6).arg(188));
    // Language 3 is also checked against literal texts.
    if (language == 3) {
        QCOMPARE(power->autoPowerOffRadio->text(), QStringLiteral("Auto Power Off"));
        QCOMPARE(power->windowTitle(), QStringLiteral("ShutDown 站台"));
        QCOMPARE(alarm->sendButton->text(), QStringLiteral("Send"));
    }
    power->reject();
}

QTEST_MAIN(TestPowerDialogs)
#include "test_powerdialogs.moc"
