// The link over real transports: a pseudo-terminal with a scripted peer, loopback TCP, and the
// virtual card's factory hook.
#include "link/link.h"
#include "link/ports.h"
#include "link/serialtransport.h"
#include "ptypeer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using qvtest::PtyPeer;
using qvtest::Reply;

namespace {

// Stands in for the virtual card: answers every frame with the same letter and status 0.
class EchoCard : public qv::Transport
{
public:
    bool open(int, QString*) override { return m_open = true; }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    bool write(const QByteArray& bytes) override
    {
        if (!m_open)
            return false;
        emit bytesArrived(Reply(bytes.at(8), QByteArray(1, '1')));
        return true;
    }
    QString name() const override { return qv::kVirtualCardPort; }

private:
    bool m_open = false;
};

} // namespace

class TestTransports : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { qv::SetVirtualCardFactory(nullptr); }

    void roundTripOverPseudoTerminal();
    void hangUpIsReportedOnceAndPortCanReopen();
    void missingDeviceFailsToOpen();
    void receivedTraceClearsOnlyAtCompleteFrame();
    void receivedTraceKeepsNewestBytes();
    void tcpRoundTripAndPeerClose();
    void tcpReadsInBoundedPieces();
    void tcpAddresses_data();
    void tcpAddresses();
    void virtualCardThroughFactory();
    void rateCodes();
};

void TestTransports::roundTripOverPseudoTerminal()
{
    PtyPeer peer;
    QVERIFY(peer.ok());
    peer.respond = [](const QByteArray& frame, int) { return Reply(frame.at(8), frame.mid(9, 1)); };
    qv::Link link;
    QString error;
    QVERIFY2(link.openPort(peer.path(), 57600, &error), qPrintable(error));
    QCOMPARE(peer.baud(), 57600);

    QSignalSpy replies(link.dispatcher(), &qv::ReplyDispatcher::screenControlReplied);
    QSignalSpy confirmed(link.dispatcher(), &qv::ReplyDispatcher::confirmed);
    link.send(qv::cmd::ScreenControl(qv::cmd::Screen::Off));
    QVERIFY(replies.wait(2000));
    QCOMPARE(peer.frames, QList<QByteArray>{QByteArray::fromHex("5156000D0B0000004B32013CAA")});
    QCOMPARE(replies.first().at(0).toInt(), 0);
    QCOMPARE(replies.first().at(1).value<char>(), '2');
    QCOMPARE(confirmed.size(), 1);
    QVERIFY(link.receivedTrace().startsWith(QStringLiteral("51.56.00.0E.0B.00.00.00.4B.00.32.")));

    // Two frames written back to back both arrive: nothing is dropped for a busy writer.
    link.send(qv::cmd::ScreenControl(qv::cmd::Screen::On));
    link.send(qv::cmd::ScreenControl(qv::cmd::Screen::Restart));
    QTRY_COMPARE_WITH_TIMEOUT(replies.size(), 3, 2000);
    QCOMPARE(peer.frames.size(), 3);
}

void TestTransports::hangUpIsReportedOnceAndPortCanReopen()
{
    auto peer = std::make_unique<PtyPeer>();
    qv::Link link;
    QVERIFY(link.openPort(peer->path(), 57600));
    QSignalSpy failed(&link, &qv::Link::portFailed);
    peer->hangUp();
    QVERIFY(failed.wait(2000));
    QVERIFY(!link.isOpen());
    // No second report and no busy loop: the port is closed, nothing keeps signalling.
    QElapsedTimer t;
    t.start();
    QTest::qWait(300);
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().at(0).toString(), peer->path());

    PtyPeer again;
    again.respond = [](const QByteArray& frame, int) { return Reply(frame.at(8), QByteArray(1, '1')); };
    QVERIFY(link.openPort(again.path(), 9600));
    QSignalSpy replies(link.dispatcher(), &qv::ReplyDispatcher::screenControlReplied);
    link.send(qv::cmd::ScreenControl(qv::cmd::Screen::On));
    QVERIFY(replies.wait(2000));
}

void TestTransports::missingDeviceFailsToOpen()
{
    qv::Link link;
    QString error;
    QVERIFY(!link.openPort(QStringLiteral("/dev/quorvex-no-such-port"), 57600, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!link.isOpen());
    // A frame sent without a port is lost quietly, as a failed write would be.
    QSignalSpy sent(&link, &qv::Link::frameSent);
    link.send(qv::cmd::ReadScreenParams());
    QCOMPARE(sent.size(), 1);
}

void TestTransports::receivedTraceClearsOnlyAtCompleteFrame()
{
    qv::Link link;
    link.receive(QByteArray(110, '\x01'));
    QCOMPARE(link.receivedTrace().size(), 330);
    const QByteArray frame = Reply('K', "1");
    link.receive(frame.left(5));
    QCOMPARE(link.receivedTrace().size(), 345);
    // The frame completes: the long trace goes, the bytes after the frame stay.
    link.receive(frame.mid(5) + QByteArray::fromHex("0102"));
    QCOMPARE(link.receivedTrace(), QStringLiteral("01.02."));
    // A short trace survives a complete frame.
    link.receive(frame);
    QCOMPARE(link.receivedTrace().size(), 6 + frame.size() * 3);
    link.clearReceivedTrace();
    QVERIFY(link.receivedTrace().isEmpty());

    // Two frames in one chunk after a long trace: a handler of each frame sees the trace as it
    // stood at that frame's last byte, cut back at the first frame only.
    link.receive(QByteArray(110, '\x01'));
    QStringList seen;
    connect(&link, &qv::Link::frameReceived, &link, [&] { seen << link.receivedTrace(); });
    const QByteArray second = Reply('K', "2");
    link.receive(frame + QByteArray::fromHex("0102") + second + QByteArray::fromHex("03"));
    const QString secondTraced = QString::fromLatin1(second.toHex('.').toUpper()) + QLatin1Char('.');
    QCOMPARE(seen, (QStringList{QString(), QStringLiteral("01.02.") + secondTraced}));
    QCOMPARE(link.receivedTrace(), QStringLiteral("01.02.") + secondTraced + QStringLiteral("03."));
}

void TestTransports::receivedTraceKeepsNewestBytes()
{
    // A line that never forms a frame, in pieces of every size: the trace keeps the newest bytes.
    qv::Link link;
    QByteArray all;
    for (int size : {1, 700, 5000, 1 << 20, 3}) {
        QByteArray chunk(size, '\0');
        for (int i = 0; i < size; ++i)
            chunk[i] = char(0x60 + (all.size() + i) % 32);
        all += chunk;
        link.receive(chunk);
        QVERIFY(link.receivedTrace().size() <= 3 * qv::kReceivedTraceBytes);
    }
    QCOMPARE(link.receivedTrace(), QString::fromLatin1(all.right(qv::kReceivedTraceBytes).toHex('.').toUpper()) + u'.');
    // A frame after the flood is still taken whole, and the long trace goes where it ends.
    QSignalSpy frames(&link, &qv::Link::frameReceived);
    link.receive(Reply('K', "1") + QByteArray::fromHex("01"));
    QCOMPARE(frames.size(), 1);
    QCOMPARE(link.receivedTrace(), QStringLiteral("01."));
}

void TestTransports::tcpRoundTripAndPeerClose()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QTcpSocket* peer = nullptr;
    connect(&server, &QTcpServer::newConnection, this, [&] {
        peer = server.nextPendingConnection();
        connect(peer, &QTcpSocket::readyRead, peer, [&] {
            const QByteArray in = peer->readAll();
            peer->write(Reply(in.at(8), QByteArray(1, in.at(9))));
        });
    });
    qv::Link link;
    const QString url = QStringLiteral("tcp://127.0.0.1:%1").arg(server.serverPort());
    QString error;
    QVERIFY2(link.openPort(url, 57600, &error), qPrintable(error));
    QSignalSpy replies(link.dispatcher(), &qv::ReplyDispatcher::screenControlReplied);
    link.send(qv::cmd::ScreenControl(qv::cmd::Screen::Off));
    QVERIFY(replies.wait(2000));
    QCOMPARE(replies.first().at(0).toInt(), 0);
    QCOMPARE(replies.first().at(1).value<char>(), '2');

    QSignalSpy failed(&link, &qv::Link::portFailed);
    QTRY_VERIFY(peer);
    peer->close();
    QVERIFY(failed.wait(2000));
    QTest::qWait(100);
    QCOMPARE(failed.size(), 1);
    QVERIFY(!link.isOpen());

    server.close();
    QVERIFY(!link.openPort(url, 57600, &error));
}

void TestTransports::tcpReadsInBoundedPieces()
{
    // A peer that sends megabytes at once: they arrive whole, but a bounded piece at a time, so
    // the event loop gets its turn between two pieces.
    const qsizetype total = 4 * 1024 * 1024;
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    connect(&server, &QTcpServer::newConnection, this,
            [&] { server.nextPendingConnection()->write(QByteArray(total, '\x01')); });
    qv::Link link;
    QString error;
    QVERIFY2(link.openPort(QStringLiteral("tcp://127.0.0.1:%1").arg(server.serverPort()), 57600, &error),
             qPrintable(error));
    qsizetype received = 0;
    qsizetype largest = 0;
    connect(link.transport(), &qv::Transport::bytesArrived, this, [&](const QByteArray& bytes) {
        received += bytes.size();
        largest = std::max(largest, bytes.size());
    });
    QTRY_COMPARE_WITH_TIMEOUT(received, total, 20000);
    QVERIFY2(largest <= qv::kReadChunkBytes, qPrintable(QString::number(largest)));
}

void TestTransports::tcpAddresses_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("valid");
    QTest::addRow("host and port") << "tcp://10.0.0.7:4001" << true;
    QTest::addRow("name") << "tcp://sign-server:23" << true;
    QTest::addRow("no port") << "tcp://10.0.0.7" << false;
    QTest::addRow("no host") << "tcp://:4001" << false;
    QTest::addRow("path") << "tcp://10.0.0.7:4001/x" << false;
    QTest::addRow("other scheme") << "udp://10.0.0.7:4001" << false;
}

void TestTransports::tcpAddresses()
{
    QFETCH(QString, url);
    QFETCH(bool, valid);
    QString host;
    quint16 port = 0;
    QCOMPARE(qv::TcpTransport::ParseUrl(url, &host, &port), valid);
}

void TestTransports::virtualCardThroughFactory()
{
    qv::SetVirtualCardFactory(nullptr);
    QVERIFY(!qv::OfferedPorts().contains(qv::kVirtualCardPort));
    qv::Link link;
    QString error;
    QVERIFY(!link.openPort(QStringLiteral("virtual"), 57600, &error));
    QVERIFY(error.contains(QStringLiteral("virtual card")));

    qv::SetVirtualCardFactory([] { return std::make_unique<EchoCard>(); });
    QVERIFY(qv::OfferedPorts().contains(qv::kVirtualCardPort));
    QVERIFY(link.openPort(qv::kVirtualCardPort, 57600, &error));
    QSignalSpy answered(link.dispatcher(), &qv::ReplyDispatcher::rateChanged);
    link.send(qv::cmd::ChangeRate('4'));
    QCOMPARE(answered.size(), 1);
    // Whatever language it was read in, the virtual card's name opens it; nothing else does.
    for (const char* name : {"virtual", "虛擬控制卡", "Virtual Card"}) {
        QVERIFY2(link.openPort(QString::fromUtf8(name), 57600, &error), name);
        QVERIFY(qv::IsVirtualPort(QString::fromUtf8(name)));
    }
    QVERIFY(!qv::IsVirtualPort(QStringLiteral("Virtual")));
    QVERIFY(!qv::IsVirtualPort(QStringLiteral("虚拟")));
}

void TestTransports::rateCodes()
{
    QCOMPARE(qv::RateForCode('3'), 9600);
    QCOMPARE(qv::RateForCode('6'), 57600);
    QCOMPARE(qv::RateForCode('1'), 2400);
    QCOMPARE(qv::RateForCode(0), 115200);
    QCOMPARE(qv::RateForCode('9'), 115200);
    qv::CommSettings s;
    s.port = 0;
    s.rateCode = '6';
    QCOMPARE(qv::PortCaptionText(s, 1), QStringLiteral("COM1, 57600"));
    s.port = 11;
    s.rateCode = 60; // outside the codes: port opens at 115200, the pane shows no rate
    QCOMPARE(qv::PortCaptionText(s, 1), QStringLiteral("COM12, "));
    s.rateCode = '2';
    QCOMPARE(qv::PortCaptionText(s, 1), QStringLiteral("COM12, "));
    s.device = QStringLiteral("/dev/ttyUSB0");
    s.rateCode = '7';
    QCOMPARE(qv::PortCaptionText(s, 1), QStringLiteral("/dev/ttyUSB0, 115200"));
    QCOMPARE(qv::PortCaptionText(s, 3), QStringLiteral("/dev/ttyUSB0, 115200"));
    // The virtual card is stored under one name and shown under the operator's language's.
    s.device = qv::kVirtualCardPort;
    QCOMPARE(qv::PortCaptionText(s, 1), QStringLiteral("虚拟控制卡, 115200"));
    QCOMPARE(qv::PortCaptionText(s, 2), QStringLiteral("虛擬控制卡, 115200"));
    QCOMPARE(qv::PortCaptionText(s, 3), QStringLiteral("Virtual Card, 115200"));
    QCOMPARE(qv::PortNumberFromName(QStringLiteral("COM7")), 7);
    QCOMPARE(qv::PortNumberFromName(QStringLiteral("COMX")), 1);
    QCOMPARE(qv::PortNumberFromName(QStringLiteral("ttyUSB0")), 1);
}

QTEST_GUILESS_MAIN(TestTransports)
#include "test_transports.moc"
