// The application, offscreen, on a line that floods: a quorvex-card sending garbage or frames
// nobody asked for, as fast as the window reads them. What the window keeps of the line stays
// bounded, the window does not grow with it, and other events still get their turn between two
// pieces of the flood.
#include "app/appservices.h"
#include "app/mainform.h"
#include "app/mainformfixture.h"
#include "link/link.h"
#include "link/tracetext.h"
#include "link/transport.h"
#include "link/ui/terminalwindow.h"
#include "support/cardprocess.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>

using namespace qv;

namespace {

// A flooding line, and how the window fares on it.
struct FloodedWindow : qvtest::MainFixture
{
    AppServices* services = nullptr;
    qint64 received = 0;
    qint64 largestChunk = 0;
    QByteArray lastChunk;
    // Bytes that arrived between an event being posted and its handling, at worst.
    qint64 worstWait = 0;
    qint64 postedAt = -1;
    int probes = 0;
    QObject probe;

    bool start(const QString& port)
    {
        MainWindow& w = show();
        services = new AppServices(w);
        QString error;
        if (!services->link()->openPort(port, 115200, &error)) {
            qWarning("cannot open %s: %s", qPrintable(port), qPrintable(error));
            return false;
        }
        // What comes while the line settles is thrown away unseen (on a line that never falls
        // quiet that is the first second); the window's work on the flood starts after it.
        QDeadlineTimer settling(5000);
        while (services->link()->isSettling() && !settling.hasExpired())
            QTest::qWait(20);
        if (services->link()->isSettling()) {
            qWarning("the line did not settle");
            return false;
        }
        // Each piece of the flood posts a probe when none is waiting; the probe notes how many
        // bytes came in before the event loop got round to it.
        QObject::connect(services->link()->transport(), &Transport::bytesArrived, &probe,
                         [this](const QByteArray& bytes) {
                             received += bytes.size();
                             largestChunk = std::max(largestChunk, qint64(bytes.size()));
                             lastChunk = bytes;
                             if (postedAt >= 0)
                                 return;
                             postedAt = received;
                             QMetaObject::invokeMethod(
                                 &probe,
                                 [this] {
                                     worstWait = std::max(worstWait, received - postedAt);
                                     postedAt = -1;
                                     ++probes;
                                 },
                                 Qt::QueuedConnection);
                         });
        return true;
    }
    // Runs the window until `bytes` have come in; false when the line did not bring them in time.
    bool runUntilReceived(qint64 bytes)
    {
        QDeadlineTimer deadline(60000);
        while (received < bytes && !deadline.hasExpired())
            QTest::qWait(20);
        return received >= bytes;
    }
    // The line is read a bounded piece at a time, and the event loop runs between two pieces.
    void verifyTurns() const
    {
        QVERIFY2(largestChunk <= kReadChunkBytes, qPrintable(QStringLiteral("%1 bytes").arg(largestChunk)));
        QVERIFY(probes > 10);
        QVERIFY2(worstWait <= 4 * kReadChunkBytes, qPrintable(QStringLiteral("%1 bytes").arg(worstWait)));
    }
};

} // namespace

class TestFloodApp : public QObject
{
    Q_OBJECT
private slots:
    void garbageKeepsTraceAndPaneBounded();
    void framesKeepTraceWindowBounded();
};

void TestFloodApp::garbageKeepsTraceAndPaneBounded()
{
    qvtest::CardProcess card(true, {QStringLiteral("--flood"), QStringLiteral("garbage")});
    QVERIFY(!card.port.isEmpty());
    FloodedWindow s;
    QVERIFY(s.start(card.port));
    MainWindow& w = *s.main;
    const int minimumWidth = w.minimumSizeHint().width();

    QVERIFY2(s.runUntilReceived(32 * 1024 * 1024), qPrintable(QStringLiteral("%1 bytes").arg(s.received)));
    s.verifyTurns();
    if (QTest::currentTestFailed())
        return;
    s.services->link()->close();
    const QString trace = s.services->link()->receivedTrace();
    QCOMPARE(trace.size(), 3 * kReceivedTraceBytes);
    // The trace is the newest end of the line.
    QVERIFY(trace.endsWith(QString::fromLatin1(s.lastChunk.right(8).toHex('.').toUpper()) + u'.'));

    // The pane shows the newest bytes that fit in it, and the window keeps its size.
    QLabel* pane = w.receivedPane;
    const auto shownTail = [pane] {
        QString shown = pane->text();
        if (shown.startsWith(QChar(0x2026)))
            shown.remove(0, 1);
        return shown;
    };
    QTRY_VERIFY(shownTail().size() > 30 && trace.endsWith(shownTail()));
    QVERIFY(pane->fontMetrics().horizontalAdvance(pane->text()) <= pane->contentsRect().width());
    QCOMPARE(w.minimumSizeHint().width(), minimumWidth);
}

void TestFloodApp::framesKeepTraceWindowBounded()
{
    qvtest::CardProcess card(true, {QStringLiteral("--flood"), QStringLiteral("frames")});
    QVERIFY(!card.port.isEmpty());
    FloodedWindow s;
    QVERIFY(s.start(card.port));
    TerminalWindow* term = s.services->terminal();
    term->enabledCheck->setChecked(true);
    term->show();
    QByteArray lastFrame;
    QObject::connect(s.services->link(), &Link::frameReceived, &s.probe,
                     [&lastFrame](const QByteArray& frame) { lastFrame = frame; });

    QVERIFY2(s.runUntilReceived(8 * 1024 * 1024), qPrintable(QStringLiteral("%1 bytes").arg(s.received)));
    s.verifyTurns();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(s.services->link()->receivedTrace().size() <= 3 * kReceivedTraceBytes);

    // Stop the flood: the window catches up with the last frame, and keeps a bounded list.
    s.services->link()->close();
    QTRY_COMPARE(term->inputView->document()->lastBlock().text(), DescribeReply(lastFrame, true));
    QVERIFY(term->inputView->document()->blockCount() <= TerminalWindow::kMaxLines);
}

QTEST_MAIN(TestFloodApp)
#include "test_flood_app.moc"
