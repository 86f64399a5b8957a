// The port probe over pseudo-terminals: a card that answers only at 57600 on the second port.
#include "card/virtualcardtransport.h"
#include "link/link.h"
#include "link/ports.h"
#include "link/cardsearchjob.h"
#include "ptypeer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using qvtest::PtyPeer;

namespace {

// A card that answers 'g' only when the port runs at `baud`.
void answerAt(PtyPeer& peer, int baud)
{
    peer.respond = [baud](const QByteArray& frame, int at) -> QByteArray {
        if (frame.at(8) != 'g' || at != baud)
            return {};
        return qvtest::Reply('g', QByteArray::fromHex("08043030313030 0A00 30 010203"));
    };
}

} // namespace

class TestProbe : public QObject
{
    Q_OBJECT
private slots:
    void findsCardOnSecondPortAt57600();
    void reportsNothingFound();
    void oneProbeAtATime();
    void passesOverPortsThatDoNotOpen();
    void triesThePortInUseFirst_data();
    void triesThePortInUseFirst();
    void findingNothingPutsTheLinkBack();
};

void TestProbe::findsCardOnSecondPortAt57600()
{
    PtyPeer silent;
    PtyPeer card;
    answerAt(card, 57600);
    qv::Link link;
    qv::CardSearchJob probe(&link, {silent.path(), card.path()});
    QSignalSpy found(&probe, &qv::CardSearchJob::found);
    QSignalSpy trying(&probe, &qv::CardSearchJob::trying);
    QSignalSpy finished(&probe, &qv::CardSearchJob::finished);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(probe.start());
    QVERIFY(finished.wait(5000));
    const qint64 elapsed = clock.elapsed();

    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().at(0).toString(), card.path());
    QCOMPARE(found.first().at(1).toInt(), int('6'));
    // All five rates of the first port, then 115200 and 57600 of the second.
    QCOMPARE(trying.size(), 7);
    QCOMPARE(trying.at(4).at(1).toInt(), int('3'));
    QCOMPARE(trying.at(5).at(0).toString(), card.path());
    QVERIFY2(elapsed >= 6 * qv::CardSearchJob::kWaitMs - 20, qPrintable(QString::number(elapsed)));
    QVERIFY2(elapsed < 6 * qv::CardSearchJob::kWaitMs + 1500, qPrintable(QString::number(elapsed)));
    // Every try asked for the screen parameters; the link stays on the card's port and rate.
    QCOMPARE(silent.frames.size(), 5);
    QCOMPARE(silent.frames.first(), QByteArray::fromHex("5156000D0B00000067FF0225AA"));
    QCOMPARE(link.portName(), card.path());
    QCOMPARE(link.baudRate(), 57600);
    QVERIFY(link.isOpen());
    QVERIFY(link.replyState().CardAnswered);
    QVERIFY(!link.ProbeRunning);
}

void TestProbe::reportsNothingFound()
{
    PtyPeer card;
    answerAt(card, 4800); // a rate the probe never tries
    qv::Link link;
    qv::CardSearchJob probe(&link, {card.path()});
    QSignalSpy notFound(&probe, &qv::CardSearchJob::notFound);
    QVERIFY(probe.start());
    QVERIFY(notFound.wait(3000));
    QCOMPARE(card.frames.size(), 5);
    // There was no port before the probe, and none is left open after it.
    QVERIFY(!link.isOpen());
    QVERIFY(!link.ProbeRunning);
}

void TestProbe::oneProbeAtATime()
{
    PtyPeer card;
    qv::Link link;
    qv::CardSearchJob first(&link, {card.path()});
    qv::CardSearchJob second(&link, {card.path()});
    QVERIFY(first.start());
    QVERIFY(!second.start());
    first.cancel();
    QVERIFY(!link.ProbeRunning);
    QVERIFY(second.start());
    second.cancel();
}

void TestProbe::passesOverPortsThatDoNotOpen()
{
    PtyPeer card;
    answerAt(card, 115200);
    qv::Link link;
    qv::CardSearchJob probe(&link, {QStringLiteral("/dev/quorvex-missing"), card.path()});
    QSignalSpy found(&probe, &qv::CardSearchJob::found);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(probe.start());
    QVERIFY(found.wait(3000));
    // A port that cannot be opened costs no waiting.
    QVERIFY(clock.elapsed() < 3 * qv::CardSearchJob::kWaitMs);
    QCOMPARE(found.first().at(1).toInt(), int('7'));
}

void TestProbe::triesThePortInUseFirst_data()
{
    QTest::addColumn<bool>("virtualCard");
    QTest::addRow("a typed pseudo-terminal at 19200") << false;
    // No rate to guess: asked once.
    QTest::addRow("the virtual card") << true;
}

void TestProbe::triesThePortInUseFirst()
{
    QFETCH(bool, virtualCard);
    // The ports present are something else than the port in use.
    PtyPeer present;
    PtyPeer card;
    answerAt(card, 19200);
    if (virtualCard)
        qv::InstallVirtualCard();
    const QString port = virtualCard ? qv::kVirtualCardPort : card.path();
    const int baud = virtualCard ? 57600 : 19200;
    qv::Link link;
    QVERIFY(link.openPort(port, baud));
    qv::CardSearchJob probe(&link, {present.path()});
    QSignalSpy found(&probe, &qv::CardSearchJob::found);
    QSignalSpy trying(&probe, &qv::CardSearchJob::trying);
    QVERIFY(probe.start());
    QVERIFY(found.wait(3000));
    QCOMPARE(trying.size(), 1);
    QCOMPARE(found.first().at(0).toString(), port);
    QCOMPARE(found.first().at(1).toInt(), qv::CodeForRate(baud));
    QVERIFY(present.frames.isEmpty());
    QVERIFY(link.isOpen());
    QCOMPARE(link.portName(), port);
    QCOMPARE(link.baudRate(), baud);
    qv::SetVirtualCardFactory(nullptr);
}

void TestProbe::findingNothingPutsTheLinkBack()
{
    PtyPeer inUse;
    PtyPeer other;
    qv::Link link;
    QVERIFY(link.openPort(inUse.path(), 38400));
    link.setPortCaption(QStringLiteral("in use"));
    qv::CardSearchJob probe(&link, {other.path()});
    QSignalSpy restored(&probe, &qv::CardSearchJob::restored);
    QSignalSpy notFound(&probe, &qv::CardSearchJob::notFound);
    QVERIFY(probe.start());
    QVERIFY(notFound.wait(5000));
    // Every rate of both ports was tried, the one in use first at its own rate.
    QCOMPARE(inUse.frames.size(), 5);
    QCOMPARE(inUse.bauds.first(), 38400);
    QCOMPARE(other.frames.size(), 5);
    QCOMPARE(restored.size(), 1);
    QCOMPARE(restored.first().at(0).toString(), inUse.path());
    QCOMPARE(restored.first().at(1).toInt(), 38400);
    QCOMPARE(restored.first().at(2).toBool(), true);
    QVERIFY(link.isOpen());
    QCOMPARE(link.portName(), inUse.path());
    QCOMPARE(link.baudRate(), 38400);
    QCOMPARE(link.portCaption(), QStringLiteral("in use"));

    // The link still carries frames to that port.
    inUse.frames.clear();
    link.send(qv::cmd::ReadScreenParams());
    QTRY_COMPARE(inUse.frames.size(), 1);
}

QTEST_GUILESS_MAIN(TestProbe)
#include "test_probe.moc"
