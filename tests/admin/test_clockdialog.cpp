// The clock dialog against a card: the time it sends and reads back with the card's drift, the
// clock display it sends and reads back, what a silent card leaves behind, and the way the
// operator reaches it from the main window's toolbar and reads it in each language.
#include "admin/clock.h"
#include "admin/ui/clockdialog.h"
#include "app/appservices.h"
#include "app/mainform.h"
#include "app/mainformfixture.h"
#include "card/virtualcard.h"
#include "card/virtualcardtransport.h"
#include "link/framecodec.h"
#include "link/link.h"
#include "link/ptypeer.h"
#include "link/ui/sendbutton.h"
#include "store/languagetable.h"
#include "store/uitext.h"
#include "support/languagerows.h"
#include "support/storefixture.h"
#include "ui/messages.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>

using namespace qv;
using qvtest::PtyPeer;

namespace {

// Tuesday 5 March 2024, half a second into 14:07:09.
const QDateTime kNow(QDate(2024, 3, 5), QTime(14, 7, 9, 500));

// The dialog on a fresh store, talking to an in-process card of its own (or to a scripted peer on
// a pseudo-terminal), the card and the dialog reading one computer clock.
struct Bench
{
    qvtest::StoreFixture f;
    VirtualCard card;
    Link link;
    std::unique_ptr<ClockDialog> dialog;
    QList<QByteArray> sent;
    QDateTime now = kNow;

    explicit Bench(int language = 1, PtyPeer* peer = nullptr, bool fixedClock = true)
    {
        Messages::setSilent(true);
        Messages::takeShown();
        f.store->setLanguage(language);
        if (peer) {
            if (!link.openPort(peer->path(), 57600))
                qFatal("pty peer did not open");
        } else {
            auto transport = std::make_unique<VirtualCardTransport>(&card);
            QString error;
            if (!transport->open(115200, &error))
                qFatal("virtual card: %s", qPrintable(error));
            link.setTransport(std::move(transport), 115200);
        }
        QObject::connect(&link, &Link::frameSent, &link, [this](const QByteArray& frame) { sent << frame; });
        dialog = std::make_unique<ClockDialog>(f.store.get(), &link, language);
        if (fixedClock) {
            card.setTimeSource([this] { return now; });
            dialog->setComputerClock([this] { return now; });
        }
        dialog->show();
    }
    ~Bench() { dialog.reset(); }

    // The letter and payload of the last frame sent, as hex. A click while the job before still
    // ends queues its frame behind it: tests wait for it.
    QByteArray lastFrame() const
    {
        return sent.isEmpty() ? QByteArray() : sent.last().mid(8, sent.last().size() - 11).toHex();
    }
    // Tells the card, as a frame would, to show its clock with `payload`.
    void cardShows(const cmd::ClockDisplayPayload& payload)
    {
        const Command c = cmd::ClockDisplay(payload);
        QVERIFY(!card.handleFrame(BuildFrame(c.payload, c.letter)).isEmpty());
    }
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

QString describe(const cmd::ClockDisplayPayload& p)
{
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
        .arg(p.shown ? 1 : 0)
        .arg(QLatin1Char(p.format))
        .arg(QLatin1Char(p.entry))
        .arg(QLatin1Char(p.exit))
        .arg(QLatin1Char(p.colour))
        .arg(p.speed)
        .arg(p.stay)
        .arg(p.repeat)
        .arg(QLatin1Char(p.border));
}

QString describe(const ClockDisplay& c)
{
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
        .arg(QLatin1Char(char(c.format)))
        .arg(QLatin1Char(char(c.entryEffect)))
        .arg(QLatin1Char(char(c.exitEffect)))
        .arg(QLatin1Char(char(c.colour)))
        .arg(c.speed)
        .arg(c.stay)
        .arg(QLatin1Char(char(c.repeat)))
        .arg(QLatin1Char(char(c.border)));
}

QStringList codesOf(const QComboBox* box)
{
    QStringList codes;
    for (int i = 0; i < box->count(); ++i)
        codes << box->itemData(i).toString();
    return codes;
}

// Picks the entry with `code` as the operator does, with the keyboard.
void pick(QComboBox* box, const QString& code)
{
    const int to = box->findData(code);
    QVERIFY2(to >= 0, qPrintable(code));
    box->setFocus();
    while (box->currentIndex() != to)
        QTest::keyClick(box, box->currentIndex() < to ? Qt::Key_Down : Qt::Key_Up);
}

void typeNumber(QSpinBox* box, int value)
{
    box->selectAll();
    QTest::keyClicks(box, QString::number(value));
    QTest::keyClick(box, Qt::Key_Return);
}

} // namespace

class TestClockDialog : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        Messages::setSilent(true);
        Messages::takeShown();
    }

    void timeSetThenReadShowsTheDayAndNoDrift_data() { qvtest::addLanguageRows(); }
    void timeSetThenReadShowsTheDayAndNoDrift();
    void todayReadsAsTodayOnTheComputerClock_data() { qvtest::addLanguageRows(); }
    void todayReadsAsTodayOnTheComputerClock();
    void aDriftingCardIsSeenAtOnce_data();
    void aDriftingCardIsSeenAtOnce();
    void panelOpensWithTheDefaultsAndTheClockEffects_data() { qvtest::addLanguageRows(); }
    void panelOpensWithTheDefaultsAndTheClockEffects();
    void displaySentThenReadBack();
    void unshowableDisplayReadBackChangesNothing_data();
    void unshowableDisplayReadBackChangesNothing();
    void silentCardLeavesTheButtonBlue_data();
    void silentCardLeavesTheButtonBlue();
    void openedFromTheToolbarAndFollowsTheLanguage();
};

void TestClockDialog::timeSetThenReadShowsTheDayAndNoDrift()
{
    QFETCH(int, language);
    Bench b(language);
    ClockDialog& d = *b.dialog;
    QSignalSpy cleared(&d, &ClockDialog::replyPaneCleared);

    d.sendTimeButton->click();
    QCOMPARE(cleared.size(), 1);
    QVERIFY(SendButton::isSent(d.sendTimeButton));
    // 'H': 2024 - 2000, March, the 5th, 14:07:09, Tuesday (the card's 3), then 1.
    QTRY_COMPARE(b.lastFrame(), QByteArray("48"
                                           "1803050e07090301"));
    QTRY_VERIFY(!SendButton::isSent(d.sendTimeButton));
    QCOMPARE(b.card.now(), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    QCOMPARE(b.card.weekday(), 3);

    // Some time later the card is read: it ran on with the computer.
    b.now = b.now.addSecs(3600 * 24 * 5 + 61); // Sunday 10 March, 14:08:10.5
    d.readTimeButton->click();
    QCOMPARE(cleared.size(), 2);
    QVERIFY(SendButton::isSent(d.readTimeButton));
    QTRY_COMPARE(b.lastFrame(), QByteArray("68"
                                           "ff"));
    QTRY_VERIFY(!SendButton::isSent(d.readTimeButton));
    const QStringList shown = {QStringLiteral("控制卡时间： 2024-3-10  14:8:10 星期日"),
                               QStringLiteral("控制卡時間： 2024-3-10  14:8:10 星期日"),
                               QStringLiteral("Card Time: 2024-3-10  14:8:10 Weekday: Sun")};
    QTRY_COMPARE(d.cardClockLabel->text(), shown.at(language - 1));
    QCOMPARE(d.drift(), std::optional<qint64>(0));
    QCOMPARE(d.clockDrift->text(), ClockDriftText(0, language));
    QVERIFY(Messages::takeShown().isEmpty());
}

void TestClockDialog::todayReadsAsTodayOnTheComputerClock()
{
    QFETCH(int, language);
    Bench b(language, nullptr, false);
    ClockDialog& d = *b.dialog;
    // A card that was told another day first.
    b.card.setClock(QDateTime::currentDateTime().addDays(-3).addSecs(-3600), 2);
    const QDate today = QDate::currentDate();
    d.sendTimeButton->click();
    QTRY_VERIFY(!SendButton::isSent(d.sendTimeButton));
    d.readTimeButton->click();
    QTRY_VERIFY(!SendButton::isSent(d.readTimeButton));
    QTRY_VERIFY(!d.cardClockLabel->text().isEmpty());
    // Qt counts Monday 1 to Sunday 7; the names start at Sunday.
    const char* const english[] = {"Sun", "Mon", "Tues", "Wed", "Thu", "Fri", "Sat"};
    const QString days = QStringLiteral("日一二三四五六");
    const int day = today.dayOfWeek() % 7;
    const QString weekday = language == 3 ? QString(QStringLiteral("Weekday: ") + QLatin1String(english[day]))
                                          : QString(QStringLiteral("星期") + days.at(day));
    const QString date = QStringLiteral(" %1-%2-%3  ").arg(today.year()).arg(today.month()).arg(today.day());
    QVERIFY2(d.cardClockLabel->text().contains(date), qPrintable(d.cardClockLabel->text()));
    QVERIFY2(d.cardClockLabel->text().endsWith(u' ' + weekday), qPrintable(d.cardClockLabel->text()));
    // Set a moment ago from this computer: off by no more than the second a reading can miss.
    QVERIFY(d.drift());
    QVERIFY2(std::abs(*d.drift()) <= 1, qPrintable(d.clockDrift->text()));
}

void TestClockDialog::aDriftingCardIsSeenAtOnce_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("offset"); // seconds the card's clock is ahead
    QTest::addColumn<QString>("told");
    QTest::addColumn<bool>("red");
    QTest::addRow("two minutes behind") << 1 << -120 << "与电脑相差：−2 分钟（控制卡慢）" << true;
    QTest::addRow("two minutes behind, Traditional") << 2 << -120 << "與電腦相差：−2 分鐘（控制卡慢）" << true;
    QTest::addRow("two minutes behind, English")
        << 3 << -120 << "Difference from this computer: −2 min (card behind)" << true;
    QTest::addRow("three seconds ahead") << 3 << 3 << "Difference from this computer: +3 s (card ahead)" << true;
    QTest::addRow("a second is the reading's own") << 1 << 1 << "与电脑相差：+1 秒（控制卡快）" << false;
}

void TestClockDialog::aDriftingCardIsSeenAtOnce()
{
    QFETCH(int, language);
    QFETCH(int, offset);
    QFETCH(QString, told);
    QFETCH(bool, red);
    Bench b(language);
    ClockDialog& d = *b.dialog;
    b.card.setClock(kNow.addSecs(offset), 3);
    d.readTimeButton->click();
    QTRY_COMPARE(d.clockDrift->text(), told);
    QCOMPARE(d.drift(), std::optional<qint64>(offset));
    QCOMPARE(d.clockDrift->styleSheet().contains(QStringLiteral("red")), red);

    // Set from the computer, it is right again.
    d.sendTimeButton->click();
    QTRY_VERIFY(!SendButton::isSent(d.sendTimeButton));
    d.readTimeButton->click();
    QTRY_COMPARE(d.drift(), std::optional<qint64>(0));
    QCOMPARE(d.clockDrift->text(), ClockDriftText(0, language));
    QVERIFY(!d.clockDrift->styleSheet().contains(QStringLiteral("red")));
}

void TestClockDialog::panelOpensWithTheDefaultsAndTheClockEffects()
{
    QFETCH(int, language);
    Bench b(language);
    ClockDialog& d = *b.dialog;
    QVERIFY(d.catalogueRead());
    QCOMPARE(d.windowTitle(), b.f.store->texts(MainTextWindow(), language).value(84));
    // Shown, on two lines, the first entry effect, the second exit, the first border, red, 5, 3, 1.
    QCOMPARE(describe(d.currentDisplay()), QStringLiteral("1 2 0 1 1 5 3 1 0"));
    QCOMPARE(d.clockShownCombo->currentIndex(), 0);
    QCOMPARE(d.formatCombo->currentIndex(), 1);
    QCOMPARE(d.formatCombo->count(), 2);
    QCOMPARE(d.clockShownCombo->count(), 2);
    QVERIFY(d.formatCombo->isEnabled());
    QVERIFY(d.readDisplayButton->isHidden());

    // The lists the catalogue gives, named in the dialog's language.
    const ClockEffectLists lists = ReadClockEffects(*b.f.store, language);
    QCOMPARE(d.entryEffectCombo->count(), int(lists.entries.size()));
    QCOMPARE(d.entryEffectCombo->itemText(2), lists.entries.at(2).name);
    for (const char* gone : {"r", "s", "z", "\\"})
        QVERIFY(!codesOf(d.entryEffectCombo).contains(QString::fromLatin1(gone)));
    QCOMPARE(d.exitEffectCombo->count(), int(lists.exits.size()));
    QCOMPARE(d.borderCombo->count(), int(lists.borders.size()));
    QCOMPARE(d.colourCombo->count(), 3);
    QCOMPARE(d.colourCombo->itemText(2), UiText("editor.yellow", language));
    QCOMPARE(d.speedSpin->minimum(), 1);
    QCOMPARE(d.speedSpin->maximum(), 9);
    QCOMPARE(d.holdSpin->minimum(), 0);
    QCOMPARE(d.holdSpin->maximum(), 9);
    QCOMPARE(d.repeatSpin->minimum(), 1);
    QCOMPARE(d.repeatSpin->maximum(), 9);
}

void TestClockDialog::displaySentThenReadBack()
{
    Bench b(3);
    ClockDialog& d = *b.dialog;
    QSignalSpy cleared(&d, &ClockDialog::replyPaneCleared);
    pick(d.formatCombo, QStringLiteral("1"));
    pick(d.entryEffectCombo, QStringLiteral("f"));
    pick(d.exitEffectCombo, QStringLiteral("\\"));
    pick(d.borderCombo, QStringLiteral("b"));
    d.colourCombo->setFocus();
    QTest::keyClick(d.colourCombo, Qt::Key_Down);
    QTest::keyClick(d.colourCombo, Qt::Key_Down);
    typeNumber(d.speedSpin, 9);
    typeNumber(d.holdSpin, 0);
    typeNumber(d.repeatSpin, 4);

    d.sendDisplayButton->click();
    QCOMPARE(cleared.size(), 1);
    QVERIFY(SendButton::isSent(d.sendDisplayButton));
    // Single line, 'f', '\', '1', yellow, speed 9, stay 0, repeat 4, border 'b', four zeros.
    QTRY_COMPARE(b.lastFrame(), QByteArray("49"
                                           "31"
                                           "66"
                                           "5c"
                                           "31"
                                           "33"
                                           "39"
                                           "30"
                                           "34"
                                           "62"
                                           "00000000"));
    QTRY_VERIFY(!SendButton::isSent(d.sendDisplayButton));
    QCOMPARE(describe(b.card.clockDisplay()), QStringLiteral("1 f \\ 3 9 0 4 b"));

    // Switched off, the settings go dark; what goes out says '0' whatever the format shows.
    d.clockShownCombo->setFocus();
    QTest::keyClick(d.clockShownCombo, Qt::Key_Down);
    QCOMPARE(d.clockShownCombo->currentIndex(), 1);
    QVERIFY(!d.formatCombo->isEnabled());
    QVERIFY(!d.entryEffectCombo->isEnabled());
    QVERIFY(!d.speedSpin->isEnabled());
    QVERIFY(d.clockShownCombo->isEnabled());
    QVERIFY(d.sendDisplayButton->isEnabled());
    d.sendDisplayButton->click();
    QTRY_COMPARE(b.lastFrame(), QByteArray("49"
                                           "30"
                                           "66"
                                           "5c"
                                           "31"
                                           "33"
                                           "39"
                                           "30"
                                           "34"
                                           "62"
                                           "00000000"));
    QTRY_VERIFY(!SendButton::isSent(d.sendDisplayButton));
    QCOMPARE(describe(b.card.clockDisplay()), QStringLiteral("0 f \\ 3 9 0 4 b"));

    // The hidden 读取 fills the panel from the card: back to the defaults first, then read.
    d.showDisplay(DefaultClockDisplay(ReadClockEffects(*b.f.store, 3)));
    QVERIFY(d.formatCombo->isEnabled());
    d.readDisplayButton->click();
    QVERIFY(SendButton::isSent(d.readDisplayButton));
    QTRY_COMPARE(b.lastFrame(), QByteArray("69"
                                           "ff"));
    QTRY_VERIFY(!SendButton::isSent(d.readDisplayButton));
    // Off: the format list keeps what it showed (two lines), ready for the day it is switched on.
    QTRY_COMPARE(describe(d.currentDisplay()), QStringLiteral("0 2 f \\ 3 9 0 4 b"));
    QCOMPARE(d.clockShownCombo->currentIndex(), 1);
    QVERIFY(!d.formatCombo->isEnabled());
    QCOMPARE(d.colourCombo->currentText(), QStringLiteral("Yellow"));
    QCOMPARE(cleared.size(), 2); // reading leaves the reply pane alone

    // A card showing a one-line clock in green reads back as such.
    cmd::ClockDisplayPayload green;
    green.format = '1';
    green.entry = '3';
    green.exit = '0';
    green.colour = '2';
    green.speed = 1;
    green.stay = 9;
    green.repeat = 9;
    green.border = '5';
    b.cardShows(green);
    d.readDisplayButton->click();
    QTRY_COMPARE(describe(d.currentDisplay()), describe(green));
    QVERIFY(d.formatCombo->isEnabled());
    QVERIFY(Messages::takeShown().isEmpty());
}

void TestClockDialog::unshowableDisplayReadBackChangesNothing_data()
{
    QTest::addColumn<QByteArray>("data"); // offsets 10 onwards of the 'i' reply
    // Format, entry, exit, the constant '1', colour; speed and stay as numbers; repeat, border.
    QTest::addRow("showable (control)") << QByteArray("1f\\11") + QByteArray::fromHex("0900") + "4b";
    QTest::addRow("typing entry effect") << QByteArray("1r111") + QByteArray::fromHex("0503") + "10";
    QTest::addRow("speed 0") << QByteArray("10111") + QByteArray::fromHex("0003") + "10";
    QTest::addRow("colour digit 7") << QByteArray("10117") + QByteArray::fromHex("0503") + "10";
    QTest::addRow("reply cut short") << QByteArray("1011");
}

void TestClockDialog::unshowableDisplayReadBackChangesNothing()
{
    QFETCH(QByteArray, data);
    PtyPeer peer;
    QVERIFY(peer.ok());
    peer.respond = [data](const QByteArray& frame, int) {
        return frame.at(8) == 'i' ? qvtest::Reply('i', data) : QByteArray();
    };
    Bench b(1, &peer);
    ClockDialog& d = *b.dialog;
    const QString before = describe(d.currentDisplay());
    d.readDisplayButton->click();
    if (QTest::currentDataTag() == QByteArray("showable (control)")) {
        QTRY_COMPARE(describe(d.currentDisplay()), QStringLiteral("1 1 f \\ 1 9 0 4 b"));
        QVERIFY(Messages::takeShown().isEmpty());
        return;
    }
    QCOMPARE(awaitMessages(), QStringList{UiText("admin.readBackRefused", 1)});
    QCOMPARE(describe(d.currentDisplay()), before);
}

void TestClockDialog::silentCardLeavesTheButtonBlue_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<char>("letter");
    QTest::addRow("发送时间") << "RzBitBtn3" << 'H';
    QTest::addRow("获取时间") << "RzBitBtn2" << 'h';
    QTest::addRow("发送") << "RzBitBtn6" << 'I';
}

void TestClockDialog::silentCardLeavesTheButtonBlue()
{
    QFETCH(QString, button);
    QFETCH(char, letter);
    PtyPeer peer; // never answers
    QVERIFY(peer.ok());
    Bench b(2, &peer);
    ClockDialog& d = *b.dialog;
    const int limit = 500;
    d.setReplyLimitMs(limit);
    auto* pressed = d.findChild<QPushButton*>(button);
    QVERIFY(pressed);
    QElapsedTimer clock;
    clock.start();
    pressed->click();
    // The click comes back at once: nothing waits inside it.
    QVERIFY2(clock.elapsed() < limit / 2, qPrintable(QString::number(clock.elapsed())));
    QTRY_COMPARE(peer.frames.size(), 1);
    QCOMPARE(peer.frames.first().at(8), letter);
    QCOMPARE(awaitMessages(), QStringList{UiText("admin.noAnswer", 2)});
    QVERIFY(SendButton::isSent(pressed));
    QCOMPARE(d.cardClockLabel->text(), QString());
    QCOMPARE(d.clockDrift->text(), QString());
    // Told once.
    QTest::qWait(limit);
    QVERIFY(Messages::takeShown().isEmpty());
    QVERIFY(SendButton::isSent(pressed));
}

void TestClockDialog::openedFromTheToolbarAndFollowsTheLanguage()
{
    // The whole application on the virtual card, as it starts.
    qvtest::MainFixture app(1);
    InstallVirtualCard();
    CommSettings comm = app.store().commSettings();
    comm.device = kVirtualCardPort;
    comm.rateCode = '7';
    app.store().setCommSettings(comm);
    app.main = std::make_unique<MainWindow>(app.f.store.get());
    auto* services = new AppServices(*app.main);
    app.main->show();
    QVERIFY(QTest::qWaitForWindowExposed(app.main.get()));
    QVERIFY(services->link()->isOpen());
    Messages::takeShown();
    MainWindow& w = *app.main;
    QAction* dateView = w.command(QStringLiteral("DateView"));
    QVERIFY(dateView->isEnabled());
    QVERIFY(!dateView->toolTip().contains(UiText("guide.notYet", 1)));

    // No card needs to be selected and no code is asked: the dialog comes up beside the main
    // window, which stays usable.
    dateView->trigger();
    auto* d = w.form<ClockDialog>(QStringLiteral("TTimeF"));
    QVERIFY(d);
    QVERIFY(d->isVisible());
    QVERIFY(!d->isModal());
    QVERIFY(!QApplication::activeModalWidget());

    // The card's reply fills the reply pane the sending button emptied.
    w.replyPane->setText(QStringLiteral("x"));
    d->sendTimeButton->click();
    QCOMPARE(w.replyPane->text(), QString());
    QTRY_VERIFY(!SendButton::isSent(d->sendTimeButton));
    QTRY_COMPARE(w.replyPane->text(), w.keptText(QStringLiteral("ReplyText")));
    d->readTimeButton->click();
    QTRY_VERIFY(d->cardClockLabel->text().startsWith(w.keptText(QStringLiteral("ClockLabel")) + u' '));

    // The operator's choices; the clock switched off last, which darkens the others.
    pick(d->formatCombo, QStringLiteral("1"));
    pick(d->entryEffectCombo, QStringLiteral("9"));
    pick(d->exitEffectCombo, QStringLiteral("a"));
    pick(d->borderCombo, QStringLiteral("4"));
    d->colourCombo->setFocus();
    QTest::keyClick(d->colourCombo, Qt::Key_Down);
    typeNumber(d->speedSpin, 7);
    pick(d->clockShownCombo, QStringLiteral("2"));
    const QString chosen = describe(d->currentDisplay());
    QCOMPARE(chosen, QStringLiteral("0 1 9 a 2 7 3 1 4"));

    for (int language : {3, 2, 1}) {
        app.switchLanguage(language);
        QCOMPARE(w.language(), language);
        // Every choice kept, now named in the new language.
        QCOMPARE(describe(d->currentDisplay()), chosen);
        QVERIFY(!d->formatCombo->isEnabled());
        const ClockEffectLists lists = ReadClockEffects(app.store(), language);
        QCOMPARE(d->entryEffectCombo->currentText(), lists.entries.at(d->entryEffectCombo->currentIndex()).name);
        QCOMPARE(d->colourCombo->currentText(), UiText("editor.green", language));
        QCOMPARE(d->clockShownCombo->currentText(), app.store().texts(MainTextWindow(), language).value(180));
        QCOMPARE(d->windowTitle(), app.store().texts(MainTextWindow(), language).value(84));
        // The reading is said again in the new language.
        QVERIFY2(d->cardClockLabel->text().startsWith(w.keptText(QStringLiteral("ClockLabel")) + u' '),
                 qPrintable(d->cardClockLabel->text()));
        QVERIFY(d->clockDrift->text().startsWith(UiText("clock.drift", language).section(u'%', 0, 0)));
    }
}

QTEST_MAIN(TestClockDialog)
#include "test_clockdialog.moc"
