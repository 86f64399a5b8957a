// Brightness: the rule that applies a card's read-back, the setting as the command line writes it,
// and the dialog against a card: what the operator can choose and send, what a read-back fills in
// or stops at, what a silent card leaves behind, and how the operator reaches it from the toolbar.
#include "admin/brightness.h"
#include "admin/replies.h"
#include "admin/ui/brightnessdialog.h"
#include "app/appservices.h"
#include "app/mainform.h"
#include "app/mainformfixture.h"
#include "card/cardframes.h"
#include "card/ledplayer.h"
#include "card/ui/virtualscreen.h"
#include "card/virtualcardtransport.h"
#include "link/framecodec.h"
#include "link/link.h"
#include "link/ptypeer.h"
#include "link/replydispatcher.h"
#include "link/ui/sendbutton.h"
#include "store/languagetable.h"
#include "store/uitext.h"
#include "support/languagerows.h"
#include "support/storefixture.h"
#include "ui/messages.h"

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimeEdit>

using namespace qv;
using qvtest::PtyPeer;
using qvtest::Reply;

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// A setting in one line: "mode level | segment segment segment segment", each segment "HH:MM=L",
// with "-" before one that is switched off.
QString describe(const cmd::BrightnessPayload& p)
{
    QString line = QStringLiteral("%1 %2 |").arg(p.mode).arg(p.level);
    for (const cmd::BrightnessSegment& s : p.segments)
        line += QStringLiteral(" %1%2:%3=%4")
                    .arg(s.on ? QString() : QStringLiteral("-"))
                    .arg(s.hour, 2, 10, QLatin1Char('0'))
                    .arg(s.minute, 2, 10, QLatin1Char('0'))
                    .arg(s.level);
    return line;
}

// The 'u' reply with `data` at offsets 10 to 22, as the link's reader hands it to the dialogs.
BrightnessReply readReply(const QByteArray& data)
{
    ReplyDispatcher dispatcher;
    BrightnessReply read;
    QObject::connect(AdminReplies::of(&dispatcher), &AdminReplies::brightnessRead,
                     [&read](const BrightnessReply& r) { read = r; });
    dispatcher.DispatchReply(Reply('u', data));
    return read;
}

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

// The dialog shown on a fresh store, talking to an in-process card of its own (or to a scripted
// peer on a pseudo-terminal, or to no port at all).
struct Bench
{
    qvtest::StoreFixture f;
    VirtualCard card;
    Link link;
    std::unique_ptr<BrightnessDialog> dialog;
    QList<QByteArray> sent;

    enum class Port { VirtualCard, None, Pty };

    explicit Bench(int language = 1, Port port = Port::VirtualCard, PtyPeer* peer = nullptr)
    {
        Messages::setSilent(true);
        Messages::takeShown();
        f.store->setLanguage(language);
        if (port == Port::VirtualCard) {
            auto transport = std::make_unique<VirtualCardTransport>(&card);
            QString error;
            if (!transport->open(115200, &error))
                qFatal("virtual card: %s", qPrintable(error));
            link.setTransport(std::move(transport), 115200);
        } else if (port == Port::Pty && !link.openPort(peer->path(), 57600)) {
            qFatal("pty peer did not open");
        }
        QObject::connect(&link, &Link::frameSent, &link, [this](const QByteArray& frame) { sent << frame; });
        dialog = std::make_unique<BrightnessDialog>(f.store.get(), &link, language);
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog.get()))
            qWarning("brightness dialog not exposed");
    }
    ~Bench() { dialog.reset(); }

    // Letter and payload of the last frame sent, as upper-case hex.
    QByteArray lastSent() const
    {
        return sent.isEmpty() ? QByteArray() : sent.last().mid(8, sent.last().size() - 11).toHex().toUpper();
    }
};

// Clicks `button` where the operator would.
void click(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
}

} // namespace

class TestBrightness : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        Messages::setSilent(true);
        Messages::takeShown();
    }

    void readBackRule_data();
    void readBackRule();
    void commandLineSetting_data();
    void commandLineSetting();

    void segmentsCountOnlyInModeThree();
    void sendsTheOperatorsChoice_data();
    void sendsTheOperatorsChoice();
    void aButtonRestsAfterItsClick();
    void readBackFillsTheDialog();
    void impossibleTimeStopsTheReadBack();
    void silentCardLeavesTheButtonBlue_data();
    void silentCardLeavesTheButtonBlue();
    void openedFromTheToolbar();
    void textsInEachLanguage_data();
    void textsInEachLanguage();
};

void TestBrightness::readBackRule_data()
{
    QTest::addColumn<QByteArray>("data"); // offsets 10 to 22 of the 'u' reply
    QTest::addColumn<QString>("shown");   // the dialog's defaults, after the read-back
    QTest::addColumn<int>("applicable");
    // Before: "1 232 | -00:00=39 -06:30=248 -19:00=70 -22:00=20".
    QTest::addRow("fixed 100") << hex("3164") + QByteArray(11, 0) << "1 100 | -00:00=39 -06:30=248 -19:00=70 -22:00=20"
                               << 4;
    // Automatic brings only the mode and the fixed level.
    QTest::addRow("auto") << hex("3278") + hex("0102030405060708090A0B")
                          << "2 120 | -00:00=39 -06:30=248 -19:00=70 -22:00=20" << 4;
    // The card's order replaces the rows; a segment it reports off keeps the time and level shown,
    // and the fixed level keeps its own value (byte 11 is the first segment's hour here).
    QTest::addRow("segments") << hex("33061EF8130046FF0000FFFFFF") << "3 232 | 06:30=248 19:00=70 -19:00=70 -22:00=20"
                              << 4;
    QTest::addRow("all four on") << hex("330000010C1E321700FA173B02") << "3 232 | 00:00=1 12:30=50 23:00=250 23:59=2"
                                 << 4;
    // Segment 2 at 25:00: segment 1 is read, the rest stay as shown.
    QTest::addRow("hour 25 in segment 2")
        << hex("33061EF8190046FF0000FF0000") << "3 232 | 06:30=248 -06:30=248 -19:00=70 -22:00=20" << 1;
    QTest::addRow("minute 60 in segment 1")
        << hex("33063CF8130046FF0000FF0000") << "3 232 | -00:00=39 -06:30=248 -19:00=70 -22:00=20" << 0;
    QTest::addRow("minute 60 after an off segment")
        << hex("33FF0000FFFFFF133C46FF0000") << "3 232 | -00:00=39 -06:30=248 -19:00=70 -22:00=20" << 2;
    // Levels the bars cannot show come in at the nearest end.
    QTest::addRow("fixed 0") << hex("3100") + QByteArray(11, 0) << "1 1 | -00:00=39 -06:30=248 -19:00=70 -22:00=20"
                             << 4;
    QTest::addRow("segment level 255") << hex("33 0800FF FFFFFF FFFFFF FFFFFF")
                                       << "3 232 | 08:00=250 -06:30=248 -19:00=70 -22:00=20" << 4;
    QTest::addRow("mode digit 9") << hex("3964") + QByteArray(11, 0)
                                  << "1 100 | -00:00=39 -06:30=248 -19:00=70 -22:00=20" << 4;
}

void TestBrightness::readBackRule()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, shown);
    QFETCH(int, applicable);
    const BrightnessReply reply = readReply(data);
    QCOMPARE(reply.applicable, applicable);
    QCOMPARE(describe(ApplyBrightnessReadBack(DefaultBrightness(), reply)), shown);
}

void TestBrightness::commandLineSetting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("payload"); // 'U' payload, or empty when refused
    QTest::addColumn<QString>("error");
    QTest::addRow("fixed 232") << "fixed:232" << hex("31E8") + QByteArray(11, 0) << QString();
    QTest::addRow("fixed 1") << "fixed:1" << hex("3101") + QByteArray(11, 0) << QString();
    QTest::addRow("auto") << "auto" << hex("32") + QByteArray(12, 0) << QString();
    QTest::addRow("evening and morning") << "segments:19:00=70,06:30=248" << hex("33061EF8130046FFFFFFFFFFFF")
                                         << QString();
    QTest::addRow("same start, by level")
        << "segments:8:00=90,08:00=20" << hex("33080014 08005A FFFFFFFFFFFF") << QString();
    QTest::addRow("four") << "segments:23:59=5,0:00=1,12:00=100,06:00=250" << hex("33000001 0600FA 0C0064 173B05")
                          << QString();
    QTest::addRow("fixed 0") << "fixed:0" << QByteArray() << "from 1 to 250";
    QTest::addRow("fixed 251") << "fixed:251" << QByteArray() << "from 1 to 250";
    QTest::addRow("fixed word") << "fixed:high" << QByteArray() << "fixed:N";
    QTest::addRow("hour 24") << "segments:24:00=5" << QByteArray() << "24:00 is not a time of day";
    QTest::addRow("minute 60") << "segments:12:60=5" << QByteArray() << "12:60 is not a time of day";
    QTest::addRow("level 0") << "segments:12:00=0" << QByteArray() << "from 1 to 250";
    QTest::addRow("five segments") << "segments:1:00=1,2:00=2,3:00=3,4:00=4,5:00=5" << QByteArray() << "at most 4";
    QTest::addRow("none") << "segments:" << QByteArray() << "HH:MM=LEVEL";
    QTest::addRow("no level") << "segments:12:00" << QByteArray() << "HH:MM=LEVEL";
    QTest::addRow("other word") << "bright" << QByteArray() << "fixed:N, auto, or segments";
}

void TestBrightness::commandLineSetting()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, payload);
    QFETCH(QString, error);
    QString why;
    const std::optional<cmd::BrightnessPayload> p = ParseBrightness(text, &why);
    if (payload.isEmpty()) {
        QVERIFY(!p);
        QVERIFY2(why.contains(error), qPrintable(why));
        return;
    }
    QVERIFY2(p, qPrintable(why));
    QCOMPARE(cmd::WriteBrightness(*p).payload.toHex(' ').toUpper(), payload.toHex(' ').toUpper());
}

void TestBrightness::segmentsCountOnlyInModeThree()
{
    Bench b;
    BrightnessDialog& d = *b.dialog;
    // As it first opens: fixed at 232, every segment off at its own time and level.
    QVERIFY(d.fixedRadio->isChecked());
    QCOMPARE(d.levelLabel->text(), QStringLiteral("232"));
    QCOMPARE(describe(d.settings()), QStringLiteral("1 232 | -00:00=39 -06:30=248 -19:00=70 -22:00=20"));
    QCOMPARE(d.segmentStartEdit3->displayFormat(), QStringLiteral("HH:mm"));
    QCOMPARE(d.segmentLevelLabel3->text(), QStringLiteral("70"));
    QVERIFY(!d.segmentsPanel->isEnabled());

    click(d.segmentsRadio);
    QVERIFY(d.segmentsPanel->isEnabled());
    for (QCheckBox* box : {d.segmentOnCheck1, d.segmentOnCheck2, d.segmentOnCheck3, d.segmentOnCheck4})
        QVERIFY(box->isEnabled() && !box->isChecked());
    QVERIFY(!d.segmentStartEdit2->isEnabled() && !d.segmentLevelSlider2->isEnabled());

    // The operator switches segment 2 on: its time and level come alive, the others stay off.
    click(d.segmentOnCheck2);
    QVERIFY(d.segmentOnCheck2->isChecked());
    QVERIFY(d.segmentStartEdit2->isEnabled() && d.segmentLevelSlider2->isEnabled());
    QVERIFY(!d.segmentStartEdit1->isEnabled() && !d.segmentLevelSlider1->isEnabled());
    d.segmentLevelSlider2->setFocus();
    QTest::keyClick(d.segmentLevelSlider2, Qt::Key_Left);
    QCOMPARE(d.segmentLevelLabel2->text(), QStringLiteral("247"));

    // Another mode greys the whole panel; mode 3 again brings back exactly segment 2.
    click(d.automaticRadio);
    QVERIFY(!d.segmentsPanel->isEnabled() && !d.segmentLevelSlider2->isEnabled());
    click(d.segmentsRadio);
    QVERIFY(d.segmentLevelSlider2->isEnabled() && d.segmentStartEdit2->isEnabled());
    QVERIFY(!d.segmentLevelSlider1->isEnabled() && !d.segmentLevelSlider3->isEnabled());
    click(d.segmentOnCheck2);
    QVERIFY(!d.segmentLevelSlider2->isEnabled());
    QCOMPARE(describe(d.settings()), QStringLiteral("3 232 | -00:00=39 -06:30=247 -19:00=70 -22:00=20"));
}

void TestBrightness::sendsTheOperatorsChoice_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("switchedOn"); // segment check boxes the operator ticks
    QTest::addColumn<int>("fixedSteps");         // presses of Left on the fixed level
    QTest::addColumn<QByteArray>("frame");       // letter and payload
    QTest::addColumn<QString>("cardHolds");      // mode, fixed level, segments (hour:minute=level)
    QTest::addRow("fixed 232") << 1 << QStringList() << 0 << QByteArray("5531E80000000000000000000000")
                               << "1 232 | off off off off";
    QTest::addRow("fixed 230") << 1 << QStringList() << 2 << QByteArray("5531E60000000000000000000000")
                               << "1 230 | off off off off";
    QTest::addRow("auto") << 2 << QStringList() << 0 << QByteArray("5532000000000000000000000000")
                          << "2 232 | off off off off";
    // 19:00 at 70 and 06:30 at 248: the earlier goes first, the switched-off ones last.
    QTest::addRow("evening and morning") << 3 << QStringList{"RzCheckBox15", "RzCheckBox14"} << 0
                                         << QByteArray("5533061EF8130046FFFFFFFFFFFF")
                                         << "3 232 | 6:30=248 19:0=70 off off";
    QTest::addRow("every segment") << 3 << QStringList{"RzCheckBox13", "RzCheckBox14", "RzCheckBox15", "RzCheckBox16"}
                                   << 0 << QByteArray("5533000027061EF8130046160014")
                                   << "3 232 | 0:0=39 6:30=248 19:0=70 22:0=20";
    // Nothing switched on is still a setting the card takes: no segment at all.
    QTest::addRow("no segment on") << 3 << QStringList() << 0 << QByteArray("5533FFFFFFFFFFFFFFFFFFFFFFFF")
                                   << "3 232 | off off off off";
}

void TestBrightness::sendsTheOperatorsChoice()
{
    QFETCH(int, mode);
    QFETCH(QStringList, switchedOn);
    QFETCH(int, fixedSteps);
    QFETCH(QByteArray, frame);
    QFETCH(QString, cardHolds);
    Bench b;
    BrightnessDialog& d = *b.dialog;
    click(mode == 1 ? d.fixedRadio : mode == 2 ? d.automaticRadio : d.segmentsRadio);
    for (const QString& name : switchedOn)
        click(qvtest::child<QCheckBox>(&d, name.toUtf8().constData()));
    d.levelSlider->setFocus();
    for (int i = 0; i < fixedSteps; ++i)
        QTest::keyClick(d.levelSlider, Qt::Key_Left);

    QSignalSpy cleared(&d, &BrightnessDialog::replyPaneCleared);
    click(d.sendButton);
    QCOMPARE(b.sent.size(), 1);
    QCOMPARE(b.lastSent(), frame);
    QCOMPARE(cleared.size(), 1);
    QVERIFY(SendButton::isSent(d.sendButton));
    QVERIFY(!d.sendButton->isEnabled());
    // The card's reply turns it white; the card holds the setting.
    QTRY_VERIFY(!SendButton::isSent(d.sendButton));
    const Brightness& held = b.card.brightness();
    QString holds = QStringLiteral("%1 %2 |").arg(QLatin1Char(char(held.mode))).arg(held.fixedLevel);
    for (const BrightnessSegment& s : held.segments)
        holds +=
            s.hour == 255 ? QStringLiteral(" off") : QStringLiteral(" %1:%2=%3").arg(s.hour).arg(s.minute).arg(s.level);
    QCOMPARE(holds, cardHolds);
    QTRY_VERIFY(d.sendButton->isEnabled());
    QVERIFY(Messages::takeShown().isEmpty());
}

void TestBrightness::aButtonRestsAfterItsClick()
{
    Bench b;
    BrightnessDialog& d = *b.dialog;
    for (QPushButton* button : {d.sendButton, d.readButton}) {
        b.sent.clear();
        QElapsedTimer clock;
        clock.start();
        click(button);
        click(button); // a double click
        QTest::qWait(200);
        const qint64 early = clock.elapsed();
        if (early < BrightnessDialog::kButtonRestMs - 50) {
            QVERIFY(!button->isEnabled());
            click(button);
        }
        QCOMPARE(b.sent.size(), 1);
        QTRY_VERIFY(button->isEnabled());
        QVERIFY2(clock.elapsed() >= BrightnessDialog::kButtonRestMs, qPrintable(QString::number(clock.elapsed())));
        QTRY_VERIFY(!SendButton::isSent(button));
    }
}

void TestBrightness::readBackFillsTheDialog()
{
    Bench b;
    BrightnessDialog& d = *b.dialog;
    // The card holds two segments, given by some other means; the dialog shows something else.
    b.card.feed(BuildFrame(hex("33 0700C8 1400 32 FFFFFF FFFFFF"), 'U'));
    cmd::BrightnessPayload shown = DefaultBrightness();
    shown.level = 90;
    shown.segments[3].on = true;
    d.showSettings(shown);

    click(d.readButton);
    QCOMPARE(b.lastSent(), QByteArray("75FF"));
    QVERIFY(SendButton::isSent(d.readButton));
    QTRY_VERIFY(!SendButton::isSent(d.readButton));
    QTRY_VERIFY(d.segmentsRadio->isChecked());
    QCOMPARE(describe(d.settings()), QStringLiteral("3 90 | 07:00=200 20:00=50 -19:00=70 -22:00=20"));
    QVERIFY(d.segmentsPanel->isEnabled());
    QVERIFY(d.segmentLevelSlider1->isEnabled() && d.segmentStartEdit2->isEnabled());
    QVERIFY(!d.segmentLevelSlider4->isEnabled());
    QCOMPARE(d.segmentLevelLabel1->text(), QStringLiteral("200"));
    QCOMPARE(d.segmentStartEdit1->time(), QTime(7, 0));

    // Automatic on the card, which keeps its fixed level (232 as it started): the mode and the
    // fixed level change, the segments stay as they are.
    b.card.feed(BuildFrame(hex("3278") + QByteArray(11, 0), 'U'));
    QTRY_VERIFY(d.readButton->isEnabled()); // after its rest
    click(d.readButton);
    QTRY_VERIFY(d.automaticRadio->isChecked());
    QCOMPARE(describe(d.settings()), QStringLiteral("2 232 | 07:00=200 20:00=50 -19:00=70 -22:00=20"));
    QCOMPARE(d.levelLabel->text(), QStringLiteral("232"));
    QVERIFY(!d.segmentsPanel->isEnabled());
    QTest::qWait(20);
    QVERIFY(Messages::takeShown().isEmpty());

    // A read-back that comes after the dialog was closed is not shown.
    b.card.feed(BuildFrame(hex("3164") + QByteArray(11, 0), 'U'));
    QTRY_VERIFY(d.readButton->isEnabled());
    click(d.readButton);
    QCOMPARE(b.sent.size(), 3);
    d.close();
    QTRY_VERIFY(!SendButton::isSent(d.readButton));
    QTest::qWait(20);
    QCOMPARE(d.settings().level, 232);
    QCOMPARE(d.settings().mode, 2);
}

void TestBrightness::impossibleTimeStopsTheReadBack()
{
    PtyPeer peer;
    QVERIFY(peer.ok());
    // Segment 1 at 06:30, segment 2 at 25:00, then two more that must not be read.
    peer.respond = [](const QByteArray& frame, int) {
        return frame.at(8) == 'u' ? Reply('u', hex("33 061EF8 190046 090000 0A0000")) : QByteArray();
    };
    Bench b(3, Bench::Port::Pty, &peer);
    BrightnessDialog& d = *b.dialog;
    cmd::BrightnessPayload shown = DefaultBrightness();
    shown.segments[1] = {true, 10, 15, 50};
    d.showSettings(shown);

    click(d.readButton);
    const QString message = UiText("light.impossibleTime", 3).arg(2);
    QCOMPARE(awaitMessages(), QStringList{message});
    QVERIFY(message.startsWith(QStringLiteral("Time segment 2 ")));
    // The mode and segment 1 are read; segment 2 and those after it stay as they were.
    QVERIFY(d.segmentsRadio->isChecked());
    QCOMPARE(describe(d.settings()), QStringLiteral("3 232 | 06:30=248 10:15=50 -19:00=70 -22:00=20"));
    QVERIFY(!SendButton::isSent(d.readButton)); // the card did answer
}

void TestBrightness::silentCardLeavesTheButtonBlue_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("portOpen");
    QTest::addRow("发送, silent card") << "RzBitBtn22" << true;
    QTest::addRow("发送, no port") << "RzBitBtn22" << false;
    QTest::addRow("读取, silent card") << "RzBitBtn23" << true;
    QTest::addRow("读取, no port") << "RzBitBtn23" << false;
}

void TestBrightness::silentCardLeavesTheButtonBlue()
{
    QFETCH(QString, button);
    QFETCH(bool, portOpen);
    PtyPeer peer; // never answers
    QVERIFY(peer.ok());
    Bench b(1, portOpen ? Bench::Port::Pty : Bench::Port::None, &peer);
    BrightnessDialog& d = *b.dialog;
    d.setReplyLimitMs(600);
    QPushButton* pressed = qvtest::child<QPushButton>(&d, button.toUtf8().constData());
    const QString before = describe(d.settings());

    QElapsedTimer clock;
    clock.start();
    click(pressed);
    QVERIFY2(clock.elapsed() < 300, qPrintable(QString::number(clock.elapsed()))); // nothing waits inside
    QVERIFY(SendButton::isSent(pressed));
    QCOMPARE(awaitMessages(), QStringList{UiText("admin.noAnswer", 1)});
    QVERIFY(SendButton::isSent(pressed));
    QTRY_VERIFY(pressed->isEnabled()); // blue, and ready to try again
    QVERIFY(SendButton::isSent(pressed));
    QCOMPARE(describe(d.settings()), before);
    if (portOpen)
        QCOMPARE(peer.frames.size(), 1);
    // Told once.
    QTest::qWait(700);
    QVERIFY(Messages::takeShown().isEmpty());
}

namespace {

// The whole application on the virtual card, in `language`.
struct App : qvtest::MainFixture
{
    AppServices* services = nullptr;

    explicit App(int language = 1) : MainFixture(language)
    {
        InstallVirtualCard();
        qvtest::addCard(store(), QStringLiteral("站台"), 64, 16);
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
    BrightnessDialog* dialog() { return main->form<BrightnessDialog>(QStringLiteral("Tlightsetf")); }
};

} // namespace

void TestBrightness::openedFromTheToolbar()
{
    App app;
    BrightnessDialog* d = app.dialog();
    QVERIFY(d);
    QVERIFY(app.services->link()->isOpen());
    QAction* reminder = app.main->command(QStringLiteral("Reminder"));
    // Available with no card selected, and not said to be missing.
    app.tree()->clearSelection();
    QVERIFY(reminder->isEnabled());
    QVERIFY(!reminder->toolTip().contains(UiText("guide.notYet", 1)));

    app.trigger("Reminder");
    QVERIFY(d->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(d));
    QVERIFY(!d->isModal());
    QVERIFY(!QApplication::activeModalWidget()); // the main window goes on working

    // The virtual card, 16 x 16 with every LED lit, at full brightness.
    VirtualCard* card = SharedVirtualCard();
    card->feed(BuildFrame(hex("020230303130300a0030"), 'G'));
    card->feed(cardtest::programFrame(0, 1, QByteArray(32, 0)));
    card->feed(BuildFrame(hex("31FA") + QByteArray(11, 0), 'U'));
    VirtualScreenWindow* screen = app.services->virtualScreen();
    screen->resize(160, 160);
    QCOMPARE(screen->dotSize(), 10);
    const auto firstLed = [screen] { return QColor(screen->grab().toImage().pixel(5, 5)); };
    QCOMPARE(firstLed(), QColor(255, 0, 0));

    // A level sent from the dialog: the reply pane empties, the card's reply fills it again, and
    // the card and its virtual display run at the new level.
    click(d->fixedRadio);
    d->levelSlider->setFocus();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(d->levelSlider, Qt::Key_PageDown);
    const int level = d->levelSlider->value();
    QVERIFY(level < 232);
    app.main->replyPane->setText(QStringLiteral("x"));
    click(d->sendButton);
    QVERIFY(app.main->replyPane->text().isEmpty());
    QTRY_COMPARE(app.main->replyPane->text(), app.main->ReplyText());
    QVERIFY(!SendButton::isSent(d->sendButton));
    QCOMPARE(card->brightness().mode, quint8('1'));
    QCOMPARE(card->brightness().fixedLevel, level);
    QCOMPARE(screen->player()->brightnessLevel(), level);
    QCOMPARE(firstLed(), QColor(level * 255 / 250, 0, 0));

    // Closed and opened again, it shows what it showed.
    d->close();
    app.trigger("Reminder");
    QVERIFY(d->isVisible());
    QCOMPARE(d->levelSlider->value(), level);
    d->close();
}

void TestBrightness::textsInEachLanguage_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("throughMainWindow");
    QTest::addRow("简体中文") << 1 << true;
    QTest::addRow("繁體中文") << 2 << true;
    QTest::addRow("English") << 3 << true;
    QTest::addRow("English, before any language was applied") << 3 << false;
}

void TestBrightness::textsInEachLanguage()
{
    QFETCH(int, language);
    QFETCH(bool, throughMainWindow);
    std::unique_ptr<App> app;
    std::unique_ptr<Bench> bench;
    BrightnessDialog* d = nullptr;
    QStringList rows;
    if (throughMainWindow) {
        app = std::make_unique<App>(1);
        d = app->dialog();
        app->trigger("Reminder");
        if (language != 1) {
            app->switchLanguage(language); // while the dialog is open
            Messages::takeShown();
        }
        rows = app->store().texts(MainTextWindow(), language);
    } else {
        bench = std::make_unique<Bench>(language);
        d = bench->dialog.get();
        rows = bench->f.store->texts(MainTextWindow(), language);
    }
    QVERIFY(d->isVisible());
    QCOMPARE(rows.size(), kMainTextRows);
    QCOMPARE(d->windowTitle(), rows.at(98)); // row 99
    QCOMPARE(d->fixedRadio->text(), rows.at(99));
    QCOMPARE(d->automaticRadio->text(), rows.at(100));
    QCOMPARE(d->segmentsRadio->text(), rows.at(101));
    QCOMPARE(d->sensorNote->text(), rows.at(102));
    QCOMPARE(d->twoThirdsTip->text(), rows.at(103));
    QCOMPARE(d->dimmingNote->text(), rows.at(104));
    QCOMPARE(d->sendButton->text(), rows.at(35)); // row 36
    QCOMPARE(d->readButton->text(), rows.at(73)); // row 74
    if (language == 1) {
        QCOMPARE(d->windowTitle(), QStringLiteral("亮度调节"));
        QCOMPARE(d->segmentsRadio->text(), QStringLiteral("按时段亮度"));
        QCOMPARE(d->sensorNote->text(), QStringLiteral("(只有带有光敏电阻才选择自动亮度)"));
        QVERIFY(d->twoThirdsTip->text().startsWith(QStringLiteral("小提示:\n大部分模组调节至\n")));
        QCOMPARE(d->sendButton->text(), QStringLiteral("发送"));
        QCOMPARE(d->readButton->text(), QStringLiteral("读取"));
    } else if (language == 3) {
        QCOMPARE(d->windowTitle(), QStringLiteral("Brightness Control"));
        QCOMPARE(d->sendButton->text(), QStringLiteral("Send"));
        QCOMPARE(d->readButton->text(), QStringLiteral("Read"));
    }
    // The messages follow the language too.
    QCOMPARE(d->language(), language);
}

QTEST_MAIN(TestBrightness)
#include "test_brightness.moc"
