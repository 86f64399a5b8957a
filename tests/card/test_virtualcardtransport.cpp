/*
 * Checks VirtualCardTransport, the Transport that talks to a VirtualCard: bytes written reach the
 * card inside write(), while replies come back later through bytesArrived from the event loop. A
 * closed port refuses writes and drops replies already queued. The factory that InstallVirtualCard
 * sets up hands out transports that share one card, and a card hang-up closes the port after its
 * last reply, emitting failed.
 */
#include "card/virtualcardtransport.h"
#include "cardframes.h"

#include <QSignalSpy>
#include <QTest>

using namespace cardtest;

class TestVirtualCardTransport : public QObject
{
    Q_OBJECT
private slots:
    void repliesArriveFromTheEventLoop();
    void closedTransportWritesNothingAndDropsQueuedReplies();
    void factoryOffersTheSharedCard();
    void hangupClosesAfterTheLastReply();
};

void TestVirtualCardTransport::repliesArriveFromTheEventLoop()
{
    qv::VirtualCard card;
    qv::VirtualCardTransport port(&card);
    QString error;
    QVERIFY(port.open(57600, &error));
    QCOMPARE(port.name(), QStringLiteral("虚拟控制卡"));
    QSignalSpy arrived(&port, &qv::Transport::bytesArrived);
    // A frame split over two writes, as a serial driver may hand it over.
    const QByteArray g = frame('g', hex("ff"));
    QVERIFY(port.write(g.left(5)));
    // The rest of the 'g' frame plus a whole 'K' frame; the card must join the two writes into one
    // 'g'.
    QVERIFY(port.write(g.mid(5) + frame('K', "2")));
    QCOMPARE(arrived.count(), 0); // never from inside write()
    QVERIFY(arrived.wait(1000));
    QByteArray bytes;
    // Replies may be split over several emissions, so the bytes of every emission are joined
    // before being split into frames.
    for (const QList<QVariant>& args : arrived)
        bytes += args.at(0).toByteArray();
    const QList<QByteArray> replies = appFrames(bytes);
    QCOMPARE(replies.size(), 2);
    QCOMPARE(replies.at(0).at(8), 'g');
    QCOMPARE(replies.at(1).toHex(), frame('K', hex("0032")).toHex());
    QVERIFY(!card.screenOn());
}

void TestVirtualCardTransport::closedTransportWritesNothingAndDropsQueuedReplies()
{
    qv::VirtualCard card;
    qv::VirtualCardTransport port(&card);
    // Writing before open fails and the card never sees the frame, so its screen stays on.
    QVERIFY(!port.write(frame('K', "2")));
    QVERIFY(card.screenOn());
    QString error;
    QVERIFY(port.open(9600, &error));
    QSignalSpy arrived(&port, &qv::Transport::bytesArrived);
    QVERIFY(port.write(frame('K', "2")));
    port.close();
    QVERIFY(!port.isOpen());
    // Gives the event loop time to deliver anything still queued.
    QTest::qWait(50);
    QCOMPARE(arrived.count(), 0);
    QVERIFY(!card.screenOn()); // the card did get the frame before the line closed
}

void TestVirtualCardTransport::factoryOffersTheSharedCard()
{
    // Relies on no earlier test in this process having installed the factory.
    QVERIFY(!qv::GetVirtualCardFactory());
    qv::InstallVirtualCard();
    QVERIFY(qv::GetVirtualCardFactory());
    std::unique_ptr<qv::Transport> first = qv::GetVirtualCardFactory()();
    std::unique_ptr<qv::Transport> second = qv::GetVirtualCardFactory()();
    QString error;
    QVERIFY(first->open(57600, &error));
    first->write(programFrame(12, 0, "kept"));
    first->close();
    // Another opening of the port finds what the card stored: its memory outlives the line.
    QVERIFY(second->open(57600, &error));
    QCOMPARE(qv::SharedVirtualCard()->pages().at(12).text(), QStringLiteral("kept"));
    QCOMPARE(static_cast<qv::VirtualCardTransport*>(second.get())->card(), qv::SharedVirtualCard());
}

void TestVirtualCardTransport::hangupClosesAfterTheLastReply()
{
    qv::VirtualCardOptions options;
    options.hangupAfter = 1;
    qv::VirtualCard card(options);
    qv::VirtualCardTransport port(&card);
    QString error;
    QVERIFY(port.open(57600, &error));
    QSignalSpy arrived(&port, &qv::Transport::bytesArrived);
    QSignalSpy failed(&port, &qv::Transport::failed);
    port.write(frame('g', hex("ff")));
    QVERIFY(failed.wait(1000));
    // The 'g' reply is delivered once before the port closes.
    QCOMPARE(arrived.count(), 1);
    QVERIFY(!port.isOpen());
}

QTEST_GUILESS_MAIN(TestVirtualCardTransport)
#include "test_virtualcardtransport.moc"
