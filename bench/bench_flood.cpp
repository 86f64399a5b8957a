// A talkative line: a virtual card that sends garbage (or valid frames nobody asked for) without
// end, as fast as the other side reads it. Prints the resident memory of quorvex-cli running a send
// through such a line, and of the application (main window and services, offscreen) connected to
// one, after QV_FLOOD_SECONDS (60 unless set) seconds; and, for the application, how long a menu
// takes to open while the line floods (a click posted as the window system would post it, until
// the menu shows). Goals: below 100 MB each, menus within 100 ms.
#include "app/appservices.h"
#include "app/mainform.h"
#include "link/link.h"
#include "link/ui/terminalwindow.h"
#include "store/projectstore.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kGoalMb = 100;
constexpr double kGoalMenuMs = 100;
// A run past this is stopped: the figure is already an answer, and the machine is shared.
constexpr double kStopMb = 1500;

int floodSeconds()
{
    bool ok = false;
    const int s = qEnvironmentVariableIntValue("QV_FLOOD_SECONDS", &ok);
    return ok && s > 0 ? s : 60;
}

QString bin(const char* name)
{
    return QCoreApplication::applicationDirPath() + u'/' + QString::fromLatin1(name);
}

// A field of /proc/PID/status in MB ("VmRSS", "VmHWM"); -1 when the process is gone.
double statusMb(qint64 pid, const char* field)
{
    QFile f(pid > 0 ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

struct Card
{
    QProcess process;
    QString url;
    Card(const char* flood, const QStringList& more = {})
    {
        process.start(bin("quorvex-card"), QStringList{QStringLiteral("--tcp"), QStringLiteral("0"),
                                                       QStringLiteral("--flood"), QString::fromLatin1(flood)} +
                                               more);
        if (process.waitForStarted(5000) && process.waitForReadyRead(5000))
            url = QStringLiteral("tcp://127.0.0.1:") + QString::fromLatin1(process.readLine()).trimmed();
    }
    ~Card()
    {
        process.kill();
        process.waitForFinished(5000);
    }
};

// quorvex-cli sending 30 programs to a card that holds every reply back 4 s (within the 5 s a block
// may take) while it floods: a transfer still running when the time is up.
void cliRun(const char* flood, int seconds)
{
    QTemporaryDir dir;
    const QString storePath = dir.filePath(QStringLiteral("set.qvd"));
    const QStringList store{QStringLiteral("--store"), storePath};
    // The project made as an operator makes it: one card of the virtual card's size, 30 programs.
    const auto run = [&store](const QStringList& args) {
        QProcess p;
        p.start(bin("quorvex-cli"), store + args);
        return p.waitForFinished(60000) && p.exitCode() == 0;
    };
    bool made =
        run({QStringLiteral("card"), QStringLiteral("add"), QStringLiteral("--name"), QStringLiteral("flood"),
             QStringLiteral("--width"), QStringLiteral("64"), QStringLiteral("--height"), QStringLiteral("32")});
    for (int p = 0; made && p < 30; ++p)
        made = run({QStringLiteral("program"), QStringLiteral("add-text"), QStringLiteral("--card"),
                    QStringLiteral("1"), QStringLiteral("--text"), QStringLiteral("line %1").arg(p)});
    if (!made) {
        std::printf("cli, %s: the project could not be made\n", flood);
        return;
    }
    Card card(flood, {QStringLiteral("--ack-delay"), QStringLiteral("4000")});
    if (card.url.isEmpty()) {
        std::printf("cli, %s: the card did not start\n", flood);
        return;
    }
    QProcess cli;
    cli.start(bin("quorvex-cli"),
              {QStringLiteral("--store"), storePath, QStringLiteral("--port"), card.url, QStringLiteral("--rate"),
               QStringLiteral("115200"), QStringLiteral("send"), QStringLiteral("--card"), QStringLiteral("1")});
    if (!cli.waitForStarted(5000)) {
        std::printf("cli, %s: quorvex-cli did not start\n", flood);
        return;
    }
    const qint64 pid = cli.processId();
    QElapsedTimer clock;
    clock.start();
    double rss = 0;
    double peak = 0;
    QString ended;
    while (clock.elapsed() < seconds * 1000LL) {
        if (cli.waitForFinished(250)) {
            ended = QStringLiteral("ended after %1 s (%2 %3)")
                        .arg(double(clock.elapsed()) / 1000, 0, 'f', 1)
                        .arg(cli.exitStatus() == QProcess::NormalExit ? QStringLiteral("status")
                                                                      : QStringLiteral("crashed, status"))
                        .arg(cli.exitCode());
            break;
        }
        rss = statusMb(pid, "VmRSS");
        peak = std::max(peak, statusMb(pid, "VmHWM"));
        if (rss > kStopMb) {
            ended = QStringLiteral("stopped after %1 s above %2 MB")
                        .arg(double(clock.elapsed()) / 1000, 0, 'f', 1)
                        .arg(kStopMb);
            break;
        }
    }
    cli.kill();
    cli.waitForFinished(5000);
    if (!ended.isEmpty()) {
        const QList<QByteArray> said = cli.readAllStandardError().trimmed().split('\n');
        ended += QStringLiteral(", last said: ") + QString::fromUtf8(said.last());
    }
    std::printf("cli, %s flood: resident %.0f MB at %s, peak %.0f MB (goal below %.0f MB)%s%s\n", flood, rss,
                ended.isEmpty() ? qPrintable(QStringLiteral("%1 s").arg(seconds)) : "the end", peak, kGoalMb,
                ended.isEmpty() ? "" : ", ", qPrintable(ended));
}

// The application against a flooding card: the port opened at start-up from the stored settings,
// the frame trace window open and enabled when `traceWindow`.
void appRun(const char* flood, int seconds, bool traceWindow)
{
    Card card(flood);
    if (card.url.isEmpty()) {
        std::printf("application, %s: the card did not start\n", flood);
        return;
    }
    QTemporaryDir dir;
    auto store = qv::ProjectStore::Open(dir.filePath(QStringLiteral("set.qvd")), nullptr);
    store->setCommSettings({0, '7', card.url});
    auto window = std::make_unique<qv::MainWindow>(store.get());
    auto* services = new qv::AppServices(*window);
    window->show();
    QElapsedTimer opening;
    opening.start();
    while (!services->link()->isOpen() && opening.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!services->link()->isOpen()) {
        std::printf("application, %s: the port did not open\n", flood);
        return;
    }
    if (traceWindow) {
        services->terminal()->enabledCheck->setChecked(true);
        services->terminal()->show();
    }
    qint64 received = 0;
    QObject::connect(services->link()->transport(), &qv::Transport::bytesArrived, window.get(),
                     [&received](const QByteArray& bytes) { received += bytes.size(); });

    // Clicks on the first menu come from another thread, posted as input arrives, and are timed
    // until the menu shows.
    QMenuBar* bar = window->menuBar();
    QMenu* menu = bar->actions().first()->menu();
    const QPointF at = bar->actionGeometry(bar->actions().first()).center();
    const QPointF global = bar->mapToGlobal(at);
    std::mutex lock;
    Clock::time_point posted;
    bool waiting = false;
    std::vector<double> latencies;
    struct ShowFilter : QObject
    {
        std::function<void()> onShow;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Show)
                onShow();
            return false;
        }
    } filter;
    filter.onShow = [&] {
        std::lock_guard guard(lock);
        if (waiting) {
            latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - posted).count());
            waiting = false;
        }
        QTimer::singleShot(0, menu, &QMenu::hide);
    };
    menu->installEventFilter(&filter);
    std::atomic<bool> done{false};
    std::thread clicker([&] {
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            {
                std::lock_guard guard(lock);
                if (waiting)
                    continue; // the last click is not answered yet: its wait keeps growing
                posted = Clock::now();
                waiting = true;
            }
            QCoreApplication::postEvent(bar, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                             Qt::LeftButton, Qt::NoModifier));
            QCoreApplication::postEvent(bar, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                                             Qt::NoButton, Qt::NoModifier));
        }
    });

    QElapsedTimer clock;
    clock.start();
    QString stopped;
    double rss = 0;
    while (clock.elapsed() < seconds * 1000LL) {
        QApplication::processEvents(QEventLoop::AllEvents, 100);
        rss = statusMb(0, "VmRSS");
        if (rss > kStopMb) {
            stopped = QStringLiteral(", stopped after %1 s above %2 MB")
                          .arg(double(clock.elapsed()) / 1000, 0, 'f', 1)
                          .arg(kStopMb);
            break;
        }
    }
    done = true;
    clicker.join();
    // The click posted last gets its answer (or the time it waited so far is counted).
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 5000) {
        {
            std::lock_guard guard(lock);
            if (!waiting)
                break;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    double unanswered = 0;
    {
        std::lock_guard guard(lock);
        if (waiting)
            unanswered = std::chrono::duration<double, std::milli>(Clock::now() - posted).count();
    }
    std::vector<double> sorted = latencies;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted.empty() ? -1 : sorted[sorted.size() / 2];
    const double worst = std::max(sorted.empty() ? 0 : sorted.back(), unanswered);
    std::printf("application, %s flood%s: resident %.0f MB after %d s (goal below %.0f MB), %.0f MB received; "
                "menu opened %zu times, median %.1f ms, worst %.1f ms%s (goal within %.0f ms)%s\n",
                flood, traceWindow ? " with the trace window" : "", rss, seconds, kGoalMb, double(received) / 1048576.0,
                latencies.size(), median, worst, unanswered > 0 ? " (one click still unanswered)" : "", kGoalMenuMs,
                qPrintable(stopped));
    menu->removeEventFilter(&filter);
    services->link()->close();
    window.reset();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int seconds = floodSeconds();
    const QStringList which = app.arguments().mid(1);
    const auto wanted = [&which](const char* name) {
        return which.isEmpty() || which.contains(QString::fromLatin1(name));
    };
    if (wanted("cli"))
        cliRun("garbage", seconds);
    if (wanted("app"))
        appRun("garbage", seconds, false);
    if (wanted("app-frames"))
        appRun("frames", seconds, true);
    return 0;
}
