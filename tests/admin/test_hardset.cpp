// The screen-parameter dialog against a card: what its buttons send, what a read-back fills in or
// refuses, what a silent or missing card leaves behind, what every closing stores; and the way the
// operator reaches it from the main window behind the access code.
#include "admin/flashcard.h"
#include "admin/screenparams.h"
#include "admin/ui/screenparametersdialog.h"
#include "app/appservices.h"
#include "app/mainform.h"
#include "app/mainformfixture.h"
#include "app/settingsdialogs.h"
#include "card/virtualcardtransport.h"
#include "link/link.h"
#include "link/ptypeer.h"
#include "link/ui/sendbutton.h"
#include "store/languagetable.h"
#include "store/uitext.h"
#include "support/languagerows.h"
#include "support/storefixture.h"
#include "ui/messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItem>

using namespace qv;
using qvtest::PtyPeer;
using qvtest::Reply;

namespace {

// The dialog on one card of a fresh store, talking to an in-process card of its own (or to a
// scripted peer on a pseudo-terminal, or to no port at all).
struct Bench
{
    qvtest::StoreFixture f;
    VirtualCard card;
    Link link;
    std::unique_ptr<ScreenParametersDialog> dialog;
    int cardId = -1;
    QList<QByteArray> sent;

    enum class Port { VirtualCard, None, Pty };

    explicit Bench(int language = 1, Port port = Port::VirtualCard, PtyPeer* peer = nullptr)
    {
        Messages::setSilent(true);
        Messages::takeShown();
        f.store->setLanguage(language);
        cardId = qvtest::addCard(*f.store, QStringLiteral("站台"), 128, 32);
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
        dialog = std::make_unique<ScreenParametersDialog>(f.store.get(), &link, language);
        dialog->openFor(cardId, QStringLiteral("站台"));
    }
    ~Bench() { dialog.reset(); }

    ProjectStore& store() { return *f.store; }
    ScreenParams stored() { return ScreenParamsOf(*f.store->cardById(cardId)); }
    QPushButton* button(const char* name) { return qvtest::child<QPushButton>(dialog.get(), name); }
    // The payload of the last frame sent, as hex.
    QByteArray lastPayload() const
    {
        return sent.isEmpty() ? QByteArray() : sent.last().mid(9, sent.last().size() - 12).toHex();
    }
    char lastLetter() const { return sent.isEmpty() ? char(0) : sent.last().at(8); }
};

// Types into a spin box and leaves it with Return, as the operator finishes a number.
void typeNumber(QSpinBox* box, int value)
{
    box->selectAll();
    QTest::keyClicks(box, QString::number(value));
    QTest::keyClick(box, Qt::Key_Return);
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

bool sameParams(const ScreenParams& a, const ScreenParams& b)
{
    return a.controllerModel == b.controllerModel && a.width == b.width && a.height == b.height && a.oe == b.oe && a.color == b.color &&
           a.scanmode == b.scanmode && a.mirror == b.mirror && a.turnover == b.turnover && a.use138 == b.use138 &&
           SpeedLevelsOf(a) == SpeedLevelsOf(b);
}

// A card set-up far from every default, so that a value that is not carried shows.
ScreenParams sample()
{
    ScreenParams p;
    p.controllerModel = 2; // a model the hidden list does not offer: kept as stored
    p.width = 320;
    p.height = 64;
    p.oe = 0;
    p.color = 1;
    p.scanmode = 25; // 'q', the entry after the missing 'p'
    p.mirror = true;
    p.turnover = true;
    p.use138 = false;
    SetSpeedLevels(p, {7, 8, 9, 10, 11});
    return p;
}

} // namespace

class TestHardset : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        Messages::setSilent(true);
        Messages::takeShown();
    }

    void geometryGoesOutInEighths_data();
    void geometryGoesOutInEighths();
    void sendThenReadBackFillsTheDialog_data() { qvtest::addLanguageRows(); }
    void sendThenReadBackFillsTheDialog();
    void unshowableReadBackChangesNothing_data();
    void unshowableReadBackChangesNothing();
    void lateReadBackIsNotShown();
    void noAnswerLeavesTheButtonBlue_data();
    void noAnswerLeavesTheButtonBlue();
    void everyCommandButton_data();
    void everyCommandButton();
    void everyClosingStoresEveryValue_data();
    void everyClosingStoresEveryValue();
    void accessCodeGuardsEveryOpening();
    void openedForTheCardOfAnySelectedNode();
    void textsInEnglish_data();
    void textsInEnglish();
    void fontDownloadFromTheCommandPage_data() { qvtest::addLanguageRows(); }
    void fontDownloadFromTheCommandPage();
    void firmwareAsksFirstAndKeepsTheRunsBlockSize();
    void failedDownloadFreesTheButtons_data();
    void failedDownloadFreesTheButtons();
    void hangUpInTheMiddleOfADownload();
    void filesNoDownloadTakesAreRefusedBeforeABlock_data();
    void filesNoDownloadTakesAreRefusedBeforeABlock();
};

void TestHardset::geometryGoesOutInEighths_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("shownWidth");
    QTest::addColumn<int>("shownHeight");
    QTest::addRow("largest") << 2032 << 512 << 2032 << 512;
    QTest::addRow("between steps") << 100 << 100 << 96 << 96;
    QTest::addRow("just below a step") << 2031 << 511 << 2016 << 504;
    QTest::addRow("smallest") << 16 << 16 << 16 << 16;
}

void TestHardset::geometryGoesOutInEighths()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, shownWidth);
    QFETCH(int, shownHeight);
    Bench b;
    QSignalSpy cleared(b.dialog.get(), &ScreenParametersDialog::replyPaneCleared);
    typeNumber(b.dialog->widthSpin, width);
    typeNumber(b.dialog->heightSpin, height);
    // Leaving the field cuts the number down to its step.
    QCOMPARE(b.dialog->widthSpin->value(), shownWidth);
    QCOMPARE(b.dialog->heightSpin->value(), shownHeight);

    b.dialog->sendScreenButton->click();
    QCOMPARE(cleared.size(), 1);
    QVERIFY(SendButton::isSent(b.dialog->sendScreenButton));
    QCOMPARE(b.lastLetter(), 'G');
    const QByteArray payload = QByteArray::fromHex(b.lastPayload());
    QCOMPARE(payload.size(), 10);
    QCOMPARE(quint8(payload.at(0)), quint8(shownWidth / 8));
    QCOMPARE(quint8(payload.at(1)), quint8(shownHeight / 8));
    // The rest as the card was added: one colour, no inversion, OE low, scan '0', no mirror,
    // 0x0A, 0x00, row decoder present.
    QCOMPARE(payload.mid(2).toHex(), QByteArray("3030303030"
                                                "0a00"
                                                "30"));
    QTRY_VERIFY(!SendButton::isSent(b.dialog->sendScreenButton));
    QCOMPARE(b.card.screen().width(), shownWidth);
    QCOMPARE(b.card.screen().height(), shownHeight);
}

void TestHardset::sendThenReadBackFillsTheDialog()
{
    QFETCH(int, language);
    Bench b(language);
    VirtualCardOptions options = b.card.options();
    options.firmware = {1, 2, 3};
    b.card.setOptions(options);
    ScreenParametersDialog& d = *b.dialog;
    const QString label = b.store().texts(MainTextWindow(), language).value(52); // row 53
    QCOMPARE(d.firmwareVersionLabel->text().trimmed(), label);

    ScreenParams shown = sample();
    d.showParams(shown);
    QCOMPARE(d.scanCombo->currentData().toString(), QStringLiteral("q"));
    d.sendScreenButton->click();
    QTRY_VERIFY(!SendButton::isSent(d.sendScreenButton));
    QCOMPARE(char(b.card.screen().scan), 'q');

    // Everything the card keeps is changed in the dialog, and so are the card type and the levels.
    ScreenParams other;
    other.controllerModel = 0;
    other.width = 64;
    other.height = 16;
    other.oe = 1;
    other.color = 0;
    other.scanmode = 3;
    other.use138 = true;
    SetSpeedLevels(other, {2, 3, 4, 5, 6});
    d.showParams(other);
    d.readScreenButton->click();
    QVERIFY(SendButton::isSent(d.readScreenButton));
    QTRY_VERIFY(!SendButton::isSent(d.readScreenButton));
    QTRY_COMPARE(d.firmwareVersionLabel->text(), label + QStringLiteral(" 01.02.03"));
    // The card's values are back; the card type and the levels are the dialog's, not the card's.
    ScreenParams expected = shown;
    expected.controllerModel = other.controllerModel;
    SetSpeedLevels(expected, SpeedLevelsOf(other));
    QVERIFY(sameParams(d.currentParams(), expected));
    QCOMPARE(d.scanCombo->currentIndex(), 25);
    QCOMPARE(d.scanCombo->currentData().toString(), QStringLiteral("q"));
    QVERIFY(Messages::takeShown().isEmpty());

    // The levels come from their own read-back: the card's, which it was never told.
    d.readSpeedsButton->click();
    QTRY_VERIFY(!SendButton::isSent(d.readSpeedsButton));
    QTRY_COMPARE(SpeedLevelsOf(d.currentParams()), b.card.speedLevels());
    QCOMPARE(d.currentParams().scanmode, 25);

    // What the dialog shows reaches the card's row when it closes, the read-backs included.
    d.closeButton->click();
    QVERIFY(!d.isVisible());
    expected = shown;
    expected.controllerModel = other.controllerModel;
    SetSpeedLevels(expected, b.card.speedLevels());
    QVERIFY(sameParams(b.stored(), expected));
}

void TestHardset::unshowableReadBackChangesNothing_data()
{
    QTest::addColumn<QByteArray>("data"); // offsets 10 onwards of the 'g' reply
    // 384 x 64, two colours, inverted, OE low, scan 'q', mirrored, 0x0A 0x00, no decoder, 1.2.3.
    const QByteArray good = QByteArray::fromHex("30083131307131"
                                                "0a00"
                                                "31"
                                                "010203");
    QTest::addRow("readable (control)") << good;
    QByteArray noScan = good;
    noScan[5] = 'p';
    QTest::addRow("scan code p") << noScan;
    QByteArray narrow = good;
    narrow[0] = 0;
    QTest::addRow("width 0") << narrow;
    QByteArray tall = good;
    tall[1] = char(65);
    QTest::addRow("height 520") << tall;
    QByteArray colour = good;
    colour[2] = '2';
    QTest::addRow("colour digit 2") << colour;
    QByteArray oe = good;
    oe[4] = 'x';
    QTest::addRow("oe digit x") << oe;
    QTest::addRow("reply cut short") << good.left(5);
}

void TestHardset::unshowableReadBackChangesNothing()
{
    QFETCH(QByteArray, data);
    PtyPeer peer;
    QVERIFY(peer.ok());
    peer.respond = [data](const QByteArray& frame, int) {
        return frame.at(8) == 'g' ? Reply('g', data) : QByteArray();
    };
    Bench b(1, Bench::Port::Pty, &peer);
    ScreenParametersDialog& d = *b.dialog;
    d.showParams(sample());
    const ScreenParams before = d.currentParams();
    const QString version = d.firmwareVersionLabel->text();

    d.readScreenButton->click();
    const bool readable = QTest::currentDataTag() == QByteArray("readable (control)");
    if (readable) {
        QTRY_COMPARE(d.firmwareVersionLabel->text(), version + QStringLiteral("01.02.03"));
        QCOMPARE(d.currentParams().width, 384);
        QCOMPARE(d.currentParams().scanmode, 25);
        QVERIFY(Messages::takeShown().isEmpty());
        return;
    }
    QCOMPARE(awaitMessages(), QStringList{QStringLiteral("请先设置再读取")});
    QVERIFY(sameParams(d.currentParams(), before));
    QCOMPARE(d.firmwareVersionLabel->text(), version);
}

void TestHardset::lateReadBackIsNotShown()
{
    PtyPeer peer; // answers only when told
    QVERIFY(peer.ok());
    Bench b(1, Bench::Port::Pty, &peer);
    ScreenParametersDialog& d = *b.dialog;
    d.readScreenButton->click();
    QTRY_COMPARE(peer.frames.size(), 1);
    d.reject();
    // 384 x 64 arrives after the dialog was closed: neither shown nor stored.
    peer.write(Reply('g', QByteArray::fromHex("30083131307131"
                                              "0a00"
                                              "31"
                                              "010203")));
    QTRY_VERIFY(!SendButton::isSent(d.readScreenButton));
    QTest::qWait(20);
    QVERIFY(Messages::takeShown().isEmpty());
    QCOMPARE(d.widthSpin->value(), 128);
    const ScreenParams kept = b.stored();
    QCOMPARE(kept.width, 128);
    QCOMPARE(kept.height, 32);
    QCOMPARE(kept.color, 0);
    QCOMPARE(kept.scanmode, 0);
}

void TestHardset::noAnswerLeavesTheButtonBlue_data()
{
    QTest::addColumn<int>("how");
    QTest::addRow("silent card") << 0;
    QTest::addRow("no port open") << 1;
    QTest::addRow("port lost while waiting") << 2;
}

void TestHardset::noAnswerLeavesTheButtonBlue()
{
    QFETCH(int, how);
    PtyPeer peer; // never answers
    QVERIFY(peer.ok());
    Bench b(3, how == 1 ? Bench::Port::None : Bench::Port::Pty, &peer);
    ScreenParametersDialog& d = *b.dialog;
    const int limit = 600;
    d.setReplyLimitMs(limit);

    // The click comes back at once: nothing waits inside it.
    QElapsedTimer clock;
    clock.start();
    d.sendScreenButton->click();
    QVERIFY2(clock.elapsed() < limit / 2, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(SendButton::isSent(d.sendScreenButton));
    QVERIFY(Messages::takeShown().isEmpty());
    if (how == 2) {
        QTRY_COMPARE(peer.frames.size(), 1);
        peer.hangUp();
    }
    // The window goes on working while the card is awaited.
    typeNumber(d.widthSpin, 256);
    QCOMPARE(d.widthSpin->value(), 256);
    const QString noAnswer = UiText("admin.noAnswer", 3);
    QCOMPARE(awaitMessages(), QStringList{noAnswer});
    QVERIFY(SendButton::isSent(d.sendScreenButton));
    // Told once per command.
    QTest::qWait(limit);
    QVERIFY(Messages::takeShown().isEmpty());
    QVERIFY(SendButton::isSent(d.sendScreenButton));
}

void TestHardset::everyCommandButton_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("frame"); // letter and payload, hex
    QTest::addColumn<bool>("blue");
    QTest::addColumn<bool>("clearsPane");
    QTest::addColumn<int>("answer"); // to the question asked first, or 0 when none is
    QTest::addRow("亮屏") << "RzBitBtn4" << QByteArray("4b31") << true << true << 0;
    QTest::addRow("黑屏") << "RzBitBtn5" << QByteArray("4b32") << true << true << 0;
    QTest::addRow("重启控制卡") << "重启" << QByteArray("4b33") << true << false << int(QMessageBox::Ok);
    QTest::addRow("重启控制卡, cancelled") << "重启" << QByteArray() << false << false << int(QMessageBox::Cancel);
    QTest::addRow("清空节目") << "RzBitBtn28" << QByteArray("4400ff") << false << false << int(QMessageBox::Ok);
    QTest::addRow("清空节目, cancelled") << "RzBitBtn28" << QByteArray() << false << false << int(QMessageBox::Cancel);
    QTest::addRow("输出全高") << "RzBitBtn17" << QByteArray("5031") << true << false << 0;
    QTest::addRow("输出全低") << "RzBitBtn18" << QByteArray("5032") << true << false << 0;
    QTest::addRow("速度发送") << "RzBitBtn20" << QByteArray("4d0708090a0b0000000000") << true << true << 0;
    QTest::addRow("速度读取") << "RzBitBtn19" << QByteArray("6d32") << true << false << 0;
    QTest::addRow("Read") << "RzBitBtn9" << QByteArray("67ff") << true << false << 0;
}

void TestHardset::everyCommandButton()
{
    QFETCH(QString, button);
    QFETCH(QByteArray, frame);
    QFETCH(bool, blue);
    QFETCH(bool, clearsPane);
    QFETCH(int, answer);
    Bench b;
    ScreenParametersDialog& d = *b.dialog;
    d.showParams(sample());
    QSignalSpy cleared(&d, &ScreenParametersDialog::replyPaneCleared);
    QSignalSpy replies(&b.link, &Link::frameReceived);
    if (answer)
        Messages::setNextAnswer(QMessageBox::StandardButton(answer));
    QPushButton* pressed = b.button(button.toUtf8().constData());
    pressed->click();
    QCOMPARE(Messages::takeShown().size(), answer ? 1 : 0);
    QCOMPARE(cleared.size(), clearsPane ? 1 : 0);
    QCOMPARE(SendButton::isSent(pressed), blue);
    if (frame.isEmpty()) {
        QTest::qWait(50);
        QVERIFY(b.sent.isEmpty());
        return;
    }
    QCOMPARE(b.sent.size(), 1);
    QCOMPARE(QByteArray(1, b.lastLetter()).toHex() + b.lastPayload(), frame);
    // The card's answer turns the button white again; no message.
    QTRY_COMPARE(replies.size(), 1);
    QCOMPARE(replies.first().first().toByteArray().at(8), frame.isEmpty() ? 0 : QByteArray::fromHex(frame).at(0));
    QTRY_VERIFY(!SendButton::isSent(pressed));
    QTest::qWait(20);
    QVERIFY(Messages::takeShown().isEmpty());
    if (button == u"RzBitBtn20")
        QCOMPARE(b.card.speedLevels(), (std::array<int, 5>{7, 8, 9, 10, 11}));
}

void TestHardset::everyClosingStoresEveryValue_data()
{
    QTest::addColumn<int>("how");
    QTest::addRow("关闭") << 0;
    QTest::addRow("Esc") << 1;
    QTest::addRow("close box") << 2;
}

void TestHardset::everyClosingStoresEveryValue()
{
    QFETCH(int, how);
    Bench b;
    ScreenParametersDialog& d = *b.dialog;
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // The row as added is what the dialog opens with; levels never given show the card's own.
    ScreenParams added = b.stored();
    SetSpeedLevels(added, {1, 1, 1, 5, 3});
    QVERIFY(sameParams(d.currentParams(), added));
    const ScreenParams edited = sample();
    d.showParams(edited);
    // A width typed between steps and not left yet still goes in whole steps.
    d.widthSpin->selectAll();
    QTest::keyClicks(d.widthSpin, QStringLiteral("330"));
    switch (how) {
    case 0:
        d.closeButton->click();
        break;
    case 1:
        QTest::keyClick(&d, Qt::Key_Escape);
        break;
    case 2:
        d.close();
        break;
    }
    QVERIFY(!d.isVisible());
    ScreenParams expected = edited;
    expected.width = 320;
    QVERIFY(sameParams(b.stored(), expected));

    // Opened again, it shows the row as stored.
    d.showParams(ScreenParams{});
    d.openFor(b.cardId, QStringLiteral("站台"));
    QVERIFY(sameParams(d.currentParams(), expected));
}

namespace {

// The whole application in `language` with one card holding a program, on the virtual card.
struct App : qvtest::MainFixture
{
    int card = -1;
    int program = -1;
    AppServices* services = nullptr;
    int asked = 0;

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
    ScreenParametersDialog* dialog() { return services->screenParametersDialog(); }
    // Answers the access-code dialog the next command brings up: each code in turn, then Cancel
    // unless the last one was accepted.
    void answerCode(QStringList codes)
    {
        qvtest::onNextModal([this, codes](QDialog* d) {
            ++asked;
            auto* pass = qobject_cast<AccessCodeDialog*>(d);
            QVERIFY(pass);
            for (const QString& code : codes) {
                pass->codeEdit->setText(code);
                pass->okButton->click();
                if (!pass->isVisible())
                    return;
            }
            pass->cancelButton->click();
        });
    }
};

} // namespace

void TestHardset::accessCodeGuardsEveryOpening()
{
    App app;
    ScreenParametersDialog* d = app.dialog();
    QVERIFY(d);
    QCOMPARE(app.main->form(QStringLiteral("Thardsetf")), d);
    app.select(app.main->FindCardNode(app.card));
    for (const char* command : {"BtnUtilities", "N1", "N14"})
        QVERIFY2(app.main->command(QString::fromUtf8(command))->isEnabled(), command);

    // A blank after the code is another code; Cancel after it opens nothing.
    app.answerCode({QStringLiteral("574 ")});
    app.trigger("BtnUtilities");
    QCOMPARE(app.asked, 1);
    QCOMPARE(Messages::takeShown(), QStringList{app.main->accessCodeDialog->WrongCodeText});
    QVERIFY(!d->isVisible());

    // A wrong try, then the code: it opens, for the selected card.
    app.answerCode({QStringLiteral("123"), QStringLiteral("574")});
    app.trigger("N1");
    QCOMPARE(app.asked, 2);
    QVERIFY(d->isVisible());
    QCOMPARE(d->currentCardId, app.card);
    QCOMPARE(d->windowTitle(), QStringLiteral("控制卡设置 -- 站台"));
    QCOMPARE(d->widthSpin->value(), 64);
    QCOMPARE(d->heightSpin->value(), 16);

    // Its sending buttons empty the main window's reply pane, which the card's reply fills again.
    app.main->replyPane->setText(QStringLiteral("x"));
    d->screenOffButton->click();
    QVERIFY(app.main->replyPane->text().isEmpty());
    QTRY_COMPARE(app.main->replyPane->text(), app.main->ReplyText());
    d->screenOnButton->click();
    QTRY_VERIFY(!SendButton::isSent(d->screenOnButton));
    d->closeButton->click();
    QVERIFY(!d->isVisible());

    // Every opening asks again.
    app.answerCode({QStringLiteral("574")});
    app.trigger("N14");
    QCOMPARE(app.asked, 3);
    QVERIFY(d->isVisible());
    d->reject();

    // Cancel straight away opens nothing either.
    app.answerCode({});
    app.trigger("N1");
    QCOMPARE(app.asked, 4);
    QVERIFY(!d->isVisible());
}

void TestHardset::openedForTheCardOfAnySelectedNode()
{
    App app;
    ScreenParametersDialog* d = app.dialog();
    QTreeWidgetItem* cardNode = app.main->FindCardNode(app.card);
    QTreeWidgetItem* programNode = app.main->FindProgramNode(app.program);
    QVERIFY(programNode);
    programNode->setExpanded(true);
    QVERIFY(programNode->childCount() == 2);
    for (QTreeWidgetItem* node : {programNode, programNode->child(1)}) {
        d->currentCardId = -1;
        app.select(node);
        app.answerCode({QStringLiteral("574")});
        app.trigger("BtnUtilities");
        QVERIFY(d->isVisible());
        QCOMPARE(d->currentCardId, app.card);
        QCOMPARE(d->windowTitle(), QStringLiteral("控制卡设置 -- ") + cardNode->text(0));
        d->accept();
    }
    QCOMPARE(app.asked, 2);
    // Without a selection nothing is asked and nothing opens.
    app.tree()->clearSelection();
    app.tree()->setCurrentItem(nullptr);
    int unexpected = 0;
    QTimer::singleShot(200, qApp, [&unexpected] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            ++unexpected;
            modal->close();
        }
    });
    app.services->openScreenParameters();
    QTest::qWait(300);
    QCOMPARE(unexpected, 0);
    QCOMPARE(app.asked, 2);
    QVERIFY(!d->isVisible());
}

void TestHardset::textsInEnglish_data()
{
    QTest::addColumn<bool>("throughMainWindow");
    QTest::addRow("after a change of language") << true;
    QTest::addRow("before any language was applied") << false;
}

void TestHardset::textsInEnglish()
{
    QFETCH(bool, throughMainWindow);
    std::unique_ptr<App> app;
    std::unique_ptr<Bench> bench;
    ScreenParametersDialog* d = nullptr;
    if (throughMainWindow) {
        app = std::make_unique<App>(1);
        app->select(app->main->FindCardNode(app->card));
        app->answerCode({QStringLiteral("574")});
        app->trigger("N14");
        d = app->dialog();
        d->showParams(sample());
        // The language changes while the dialog is open: the table refills its lists.
        app->switchLanguage(3);
        Messages::takeShown();
    } else {
        bench = std::make_unique<Bench>(3);
        d = bench->dialog.get();
        d->showParams(sample());
    }
    QVERIFY(d->isVisible());
    const struct
    {
        const char* name;
        const char* text;
    } buttons[] = {
        {"RzBitBtn9", "Read"},
        {"RzBitBtn7", "Send"},
        {"RzBitBtn19", "Read"},
        {"RzBitBtn20", "Send"},
        {"重启", "Restart Card"},
        {"RzBitBtn5", "Screen Off"},
        {"RzBitBtn4", "Screen On"},
        {"RzBitBtn1", "Write Font Library"},
        {"RzBitBtn15", "Upgrade Firmware"},
        {"RzBitBtn28", "Clear Programs"},
        {"RzBitBtn17", "All Outputs High"},
        {"RzBitBtn18", "All Outputs Low"},
        {"RzBitBtn10", "Close"},
    };
    for (const auto& b : buttons)
        QCOMPARE(qvtest::child<QAbstractButton>(d, b.name)->text(), QString::fromUtf8(b.text));
    QCOMPARE(d->inversionCheck->text(), QStringLiteral("Invert Data"));
    QCOMPARE(d->pageTabs->tabText(0), QStringLiteral("Parameters"));
    QCOMPARE(d->pageTabs->tabText(1), QStringLiteral("Commands"));
    QCOMPARE(d->windowTitle(), QStringLiteral("Configuration -- 站台"));
    QCOMPARE(d->firmwareVersionLabel->text(), QStringLiteral("Firmware Version: "));
    QCOMPARE(d->blueButtonNote->text(), QStringLiteral("A button that stays blue means the card did not answer"));
    QVERIFY(d->writeFontLibraryButton->isEnabled() && d->upgradeFirmwareButton->isEnabled());
    // Every list entry from the English column, with the code the card knows it by.
    QCOMPARE(d->scanCombo->count(), kScanTypeCount);
    QCOMPARE(d->scanCombo->itemText(25), QStringLiteral("Static 16 Dots 8 Rows Up"));
    QCOMPARE(d->scanCombo->itemData(25).toString(), QStringLiteral("q"));
    QCOMPARE(d->oeCombo->itemText(1), QStringLiteral("OE Active High"));
    QCOMPARE(d->colourCombo->itemText(1), QStringLiteral("Dual Color"));
    // The entries shown stay chosen, whatever filled the lists.
    QCOMPARE(d->colourCombo->currentIndex(), 1);
    QCOMPARE(d->scanCombo->currentIndex(), 25);
    QVERIFY(sameParams(d->currentParams(), sample()));
    d->mirrorInfo->click();
    QCOMPARE(Messages::takeShown(), QStringList{UiText("hard.mirrorInfo", 3)});
    QVERIFY(UiText("hard.mirrorInfo", 3).startsWith(QStringLiteral("Most modules")));
    d->reject();
}

namespace {

// A file of `size` bytes in `dir`; its path.
QString flashFile(const QTemporaryDir& dir, const QString& name, qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 256) & 0xFF);
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != size)
        return {};
    return f.fileName();
}

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Data bytes of every flash block the dialog sent with `letter`.
QList<int> blockSizes(const QList<QByteArray>& sent, char letter)
{
    QList<int> sizes;
    for (const QByteArray& frame : sent)
        if (frame.at(8) == letter)
            sizes << int(frame.size()) - 12 - 9;
    return sizes;
}

void setFontBlock(VirtualCard& card, int size)
{
    VirtualCardOptions options = card.options();
    options.fontBlock = size;
    card.setOptions(options);
}

} // namespace

void TestHardset::fontDownloadFromTheCommandPage()
{
    QFETCH(int, language);
    Bench b(language);
    ScreenParametersDialog& d = *b.dialog;
    setFontBlock(b.card, 1024);
    QTemporaryDir dir;
    const QString path = flashFile(dir, QStringLiteral("font.BIN"), 2500);
    d.pageTabs->setCurrentWidget(d.commandsPage);

    // A file dialog cancelled: nothing happens.
    Messages::setNextFileName(QString());
    d.writeFontLibraryButton->click();
    QTest::qWait(20);
    QVERIFY(b.sent.isEmpty());
    QVERIFY(d.writeFontLibraryButton->isEnabled());
    QVERIFY(!d.elapsedTicker->isActive());

    Messages::setNextFileName(path);
    d.writeFontLibraryButton->click();
    // While it runs neither download can be started again; the size shows in whole kilobytes.
    QVERIFY(!d.writeFontLibraryButton->isEnabled() && !d.upgradeFirmwareButton->isEnabled());
    QVERIFY(d.elapsedTicker->isActive());
    QCOMPARE(d.fileSizeLabel->text(), UiText("flash.fileSize", language).arg(3));
    QVERIFY(d.downloadOutcomeLabel->text().isEmpty());

    QTRY_VERIFY(d.writeFontLibraryButton->isEnabled());
    QCOMPARE(d.downloadOutcomeLabel->text(), UiText("flash.succeeded", language));
    QVERIFY(d.downloadOutcomeLabel->styleSheet().contains(QStringLiteral("green")));
    QCOMPARE(d.downloadProgress->value(), 100);
    QVERIFY(!d.elapsedTicker->isActive() && d.upgradeFirmwareButton->isEnabled());
    QVERIFY(Messages::takeShown().isEmpty());
    QCOMPARE(blockSizes(b.sent, 'R'), (QList<int>{1024, 1024, 452}));
    QCOMPARE(b.card.font().data, contentOf(path));

    // A change of language words the outcome and the size again.
    const int other = language % 3 + 1;
    d.setLanguage(other);
    QCOMPARE(d.downloadOutcomeLabel->text(), UiText("flash.succeeded", other));
    QCOMPARE(d.fileSizeLabel->text(), UiText("flash.fileSize", other).arg(3));
    // The elapsed time counts the second that has just passed, in minutes and seconds.
    for (int i = 0; i < 65; ++i)
        d.elapsedSecondPassed();
    QCOMPARE(d.elapsedLabel->text(), UiText("flash.elapsed", other).arg(1).arg(5));
}

void TestHardset::firmwareAsksFirstAndKeepsTheRunsBlockSize()
{
    Bench b;
    ScreenParametersDialog& d = *b.dialog;
    setFontBlock(b.card, 1024);
    QTemporaryDir dir;
    Messages::setNextFileName(flashFile(dir, QStringLiteral("font.BIN"), 2000));
    d.writeFontLibraryButton->click();
    QTRY_VERIFY(d.writeFontLibraryButton->isEnabled());
    QCOMPARE(d.downloadOutcomeLabel->text(), UiText("flash.succeeded", 1));

    // The operator is told which file and how large before the card is rewritten; cancelling
    // sends nothing.
    const QString image = flashFile(dir, QStringLiteral("v2.BIN"), 3000);
    b.sent.clear();
    Messages::setNextFileName(image);
    Messages::setNextAnswer(QMessageBox::Cancel);
    d.upgradeFirmwareButton->click();
    const QStringList asked = Messages::takeShown();
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked.first().contains(QStringLiteral("v2.BIN")) && asked.first().contains(QStringLiteral("3000")),
             qPrintable(asked.first()));
    QTest::qWait(20);
    QVERIFY(b.sent.isEmpty());
    QCOMPARE(d.downloadOutcomeLabel->text(), UiText("flash.succeeded", 1));

    Messages::setNextFileName(image);
    Messages::setNextAnswer(QMessageBox::Ok);
    d.upgradeFirmwareButton->click();
    QCOMPARE(Messages::takeShown().size(), 1);
    QVERIFY(!d.writeFontLibraryButton->isEnabled() && !d.upgradeFirmwareButton->isEnabled());
    QVERIFY(d.downloadOutcomeLabel->text().isEmpty());
    // The size shown is the firmware's (3000 bytes), not the font library's before it (2000).
    QCOMPARE(d.fileSizeLabel->text(), UiText("flash.fileSize", 1).arg(3));
    QTRY_VERIFY(d.upgradeFirmwareButton->isEnabled());
    QCOMPARE(d.downloadOutcomeLabel->text(), UiText("flash.succeeded", 1));
    // The card's font block size holds for the firmware in the same run.
    QCOMPARE(blockSizes(b.sent, 's'), (QList<int>{1024, 1024, 952}));
    QCOMPARE(b.card.firmwareImage().data, contentOf(image));
}

void TestHardset::failedDownloadFreesTheButtons_data()
{
    QTest::addColumn<bool>("firmware");
    QTest::addColumn<char>("dropped");     // reply letter lost on the line
    QTest::addColumn<int>("droppedBlock"); // its block; 0 for the start command's reply
    QTest::addColumn<QString>("message");  // key of the message shown, or empty
    QTest::addRow("font: no block size") << false << 'r' << 0 << "flash.noBlockSize";
    QTest::addRow("font: a full block") << false << 'R' << 2 << "";
    QTest::addRow("font: the partial last block") << false << 'R' << 3 << "flash.writeFailed";
    QTest::addRow("firmware: not ready") << true << 'S' << 0 << "";
    QTest::addRow("firmware: a block") << true << 's' << 2 << "";
}

void TestHardset::failedDownloadFreesTheButtons()
{
    QFETCH(bool, firmware);
    QFETCH(char, dropped);
    QFETCH(int, droppedBlock);
    QFETCH(QString, message);
    Bench b(1, Bench::Port::None);
    ScreenParametersDialog& d = *b.dialog;
    setFontBlock(b.card, 1024);
    SetFlashBlockSize(&b.link, 1024);
    auto port = std::make_unique<qvtest::FilteredCard>(&b.card);
    port->open(115200, nullptr);
    port->answer = [=](const QByteArray& sent, const QByteArray& reply) {
        const bool block = sent.at(8) == 'R' || sent.at(8) == 's';
        if (!reply.isEmpty() && reply.at(8) == dropped &&
            (droppedBlock == 0 || (block && qvtest::blockNumberOf(sent) == droppedBlock)))
            return QByteArray();
        return reply;
    };
    b.link.setTransport(std::move(port), 115200);
    d.setDownloadLimitsMs(200, 200);
    QTemporaryDir dir;
    Messages::setNextFileName(flashFile(dir, QStringLiteral("f.BIN"), 2500));
    if (firmware)
        Messages::setNextAnswer(QMessageBox::Ok);
    (firmware ? d.upgradeFirmwareButton : d.writeFontLibraryButton)->click();
    QCOMPARE(Messages::takeShown().size(), firmware ? 1 : 0);
    QVERIFY(!d.writeFontLibraryButton->isEnabled());

    // Whatever failed, both downloads can be started again and the clock stops.
    QTRY_VERIFY(d.writeFontLibraryButton->isEnabled() && d.upgradeFirmwareButton->isEnabled());
    QVERIFY(!d.elapsedTicker->isActive());
    QCOMPARE(d.downloadOutcomeLabel->text(), UiText("flash.failed", 1));
    QVERIFY(d.downloadOutcomeLabel->styleSheet().contains(QStringLiteral("red")));
    QCOMPARE(Messages::takeShown(), message.isEmpty() ? QStringList() : QStringList{UiText(qPrintable(message), 1)});
    if (firmware)
        QCOMPARE(d.downloadProgress->value(), 0);
    else if (droppedBlock > 1)
        QCOMPARE(d.downloadProgress->value(), (droppedBlock - 1) * 100 / 3);
}

void TestHardset::hangUpInTheMiddleOfADownload()
{
    Bench b;
    ScreenParametersDialog& d = *b.dialog;
    VirtualCardOptions options = b.card.options();
    options.fontBlock = 1024;
    options.hangupAfter = 3; // 'r' and two blocks
    b.card.setOptions(options);
    QTemporaryDir dir;
    Messages::setNextFileName(flashFile(dir, QStringLiteral("f.BIN"), 5000));
    QElapsedTimer clock;
    clock.start();
    d.writeFontLibraryButton->click();
    QTRY_VERIFY(d.writeFontLibraryButton->isEnabled());
    // Ended by the lost line, long before a block's 30 s.
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(d.downloadOutcomeLabel->text(), UiText("flash.failed", 1));
    QCOMPARE(blockSizes(b.sent, 'R').size(), 2);

    // The line comes back: the card answers as before, and a new download goes through whole.
    auto transport = std::make_unique<VirtualCardTransport>(&b.card);
    QVERIFY(transport->open(115200, nullptr));
    b.link.setTransport(std::move(transport), 115200);
    d.readScreenButton->click();
    QTRY_VERIFY(!SendButton::isSent(d.readScreenButton));
    const QString path = flashFile(dir, QStringLiteral("g.BIN"), 5000);
    Messages::setNextFileName(path);
    d.writeFontLibraryButton->click();
    QTRY_VERIFY(d.writeFontLibraryButton->isEnabled());
    QCOMPARE(d.downloadOutcomeLabel->text(), UiText("flash.succeeded", 1));
    QVERIFY(b.card.font().complete);
    QCOMPARE(b.card.font().totalBlocks, 5);
    QCOMPARE(b.card.font().data, contentOf(path));
}

QTEST_MAIN(TestHardset)
// Files no download can take: one message in the operator's language, and no block leaves.
void TestHardset::filesNoDownloadTakesAreRefusedBeforeABlock_data()
{
    QTest::addColumn<bool>("firmware");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("language");
    // Blocks of 16 bytes: 65535 of them hold 1048560 bytes.
    for (int language : {1, 3}) {
        QTest::addRow("font: empty, language %d", language) << false << 0 << language;
        QTest::addRow("firmware: empty, language %d", language) << true << 0 << language;
        QTest::addRow("font: beyond 65535 blocks, language %d", language) << false << 1048561 << language;
        QTest::addRow("firmware: beyond 65535 blocks, language %d", language) << true << 1048561 << language;
    }
}

void TestHardset::filesNoDownloadTakesAreRefusedBeforeABlock()
{
    QFETCH(bool, firmware);
    QFETCH(int, size);
    QFETCH(int, language);
    Bench b(language);
    ScreenParametersDialog& d = *b.dialog;
    setFontBlock(b.card, 16);
    SetFlashBlockSize(&b.link, 16);
    QTemporaryDir dir;
    Messages::takeShown();
    Messages::setNextFileName(flashFile(dir, QStringLiteral("f.BIN"), size));
    Messages::setNextAnswer(QMessageBox::Ok);
    (firmware ? d.upgradeFirmwareButton : d.writeFontLibraryButton)->click();
    // The font's block size comes from the card: its refusal follows the card's answer.
    QTRY_VERIFY(d.writeFontLibraryButton->isEnabled() && d.upgradeFirmwareButton->isEnabled());
    const FlashRefusal refusal = size == 0 ? FlashRefusal::EmptyFile : FlashRefusal::TooManyBlocks;
    const FlashKind kind = firmware ? FlashKind::Firmware : FlashKind::Font;
    const QStringList shown = Messages::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first(), DescribeFlashRefusal(refusal, kind, size, 16, language));
    QVERIFY(blockSizes(b.sent, 'R').isEmpty());
    QVERIFY(blockSizes(b.sent, 's').isEmpty());
    QVERIFY(b.card.font().data.isEmpty());
    QVERIFY(b.card.firmwareImage().data.isEmpty());
}

#include "test_hardset.moc"
