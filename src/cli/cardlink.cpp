/*
 * Connects command-line commands to a card: ResolvePort picks the port and rate from the global
 * options or the store, and OpenCardLink refuses a damaged store before opening a Link built by
 * MakeCardLink. That Link reports late-answer waits and line settling on the error stream.
 * RunCardJob hands a job to the link's job queue and runs a local event loop until the job
 * finishes. FlushCardLink waits for queued bytes with a timeout scaled to the rate.
 */
#include "cardlink.h"

#include "link/ports.h"
#include "store/projectstore.h"
#include "store/uitext.h"

#include <QEventLoop>

namespace qv::cli {

bool ResolvePort(Context& ctx, PortChoice* choice, int* status)
{
    choice->port = ctx.global.port;
    choice->baud = ctx.global.rate;
    // The store is consulted only when the port or the rate was not given; a value given on the
    // command line wins over the stored one.
    if (choice->port.isEmpty() || choice->baud == 0) {
        ProjectStore* store = ctx.store();
        if (!store) {
            *status = ExitStore;
            return false;
        }
        const CommSettings stored = store->commSettings();
        if (choice->port.isEmpty())
            choice->port = PortOfSettings(stored);
        if (choice->baud == 0)
            choice->baud = RateForCode(stored.rateCode);
    }
    if (choice->port.isEmpty()) {
        // A new store names no port: guessing one (a motherboard's COM1) would talk to nothing.
        *status = ctx.fail(ExitUsage, UiText("port.noneChosenCli", ctx.language()));
        return false;
    }
    return true;
}

std::unique_ptr<Link> MakeCardLink(Context& ctx)
{
    auto link = std::make_unique<Link>();
    link->keepLateAnswersIn(ctx.storeIfPresent());
    link->setLanguage(ctx.language());
    Link* l = link.get();
    // Shared by both handlers: a settle is reported when bytes were discarded or a wait was
    // announced, and the exchange resets the flag so the next settle stays silent unless a new
    // wait came first.
    auto waited = std::make_shared<bool>(false);
    // The wait is printed in seconds with one decimal: 2500 ms shows as "2.5".
    QObject::connect(l, &Link::lateAnswerWait, l, [&ctx, l, waited](const QList<int>& slotNumbers, int ms) {
        *waited = true;
        QStringList numbers;
        for (int slot : slotNumbers)
            numbers << QString::number(slot);
        ctx.err << l->portName() << QStringLiteral(": ")
                << UiText("port.lateWait", ctx.language())
                       .arg(numbers.join(QStringLiteral(", ")), QString::number(double(ms) / 1000.0, 'f', 1))
                << Qt::endl;
    });
    QObject::connect(l, &Link::lineSettled, l, [&ctx, l, waited](qint64 discarded, int lateAnswers) {
        const bool announced = std::exchange(*waited, false);
        if (discarded > 0 || announced)
            ctx.err << l->portName() << QStringLiteral(": ")
                    << UiText("port.settled", ctx.language()).arg(discarded).arg(lateAnswers) << Qt::endl;
    });
    return link;
}

std::unique_ptr<Link> OpenCardLink(Context& ctx, int* status)
{
    PortChoice choice;
    if (!ResolvePort(ctx, &choice, status))
        return nullptr;
    // What the command read from a damaged store must not reach a card.
    if (ctx.storeDamaged()) {
        *status = ctx.failDamaged();
        return nullptr;
    }
    std::unique_ptr<Link> link = MakeCardLink(ctx);
    QString error;
    if (!link->openPort(choice.port, choice.baud, &error)) {
        *status = ctx.fail(ExitCardFailed, QStringLiteral("cannot open %1: %2").arg(choice.port, error));
        return nullptr;
    }
    // Connected only after a successful open, so a failed open is reported once, as "cannot open".
    QObject::connect(link.get(), &Link::portFailed, link.get(), [&ctx](const QString& port, const QString& reason) {
        ctx.err << QStringLiteral("port %1 lost: %2").arg(port, reason) << Qt::endl;
    });
    return link;
}

} // namespace qv::cli

namespace qv::cli {

bool FlushCardLink(Context& ctx, Link& link, const QString& what)
{
    // Whatever is still queued gets its wire time at the open rate, and the usual grace on top.
    const qint64 queued = link.transport() ? link.transport()->bytesToWrite() : 0;
    const int baud = link.baudRate() > 0 ? link.baudRate() : 9600;
    // Ten bits per byte on the wire: 960 queued bytes at 9600 baud add 1000 ms, giving 6000. The
    // 9600 fallback keeps the division defined when no rate is known.
    const int msecs = 5000 + int(queued * 10 * 1000 / baud);
    QString reason;
    if (link.flush(msecs, &reason))
        return true;
    ctx.err << QStringLiteral("%1 could not be written to %2: %3").arg(what, link.portName(), reason) << Qt::endl;
    return false;
}

} // namespace qv::cli

namespace qv::cli {

bool AwaitCardJob(CardJob& job)
{
    // A job that already ended has already emitted finished, so waiting for the signal would never
    // return.
    if (job.isFinished())
        return job.succeeded();
    // The outcome is taken from the signal: a job may be deleted later as it ends.
    bool ok = false;
    QEventLoop loop;
    QObject::connect(&job, &CardJob::finished, &loop, [&](bool result) {
        ok = result;
        loop.quit();
    });
    loop.exec();
    return ok;
}

bool RunCardJob(Link& link, CardJob& job)
{
    // When the queue refuses the job, nothing is awaited and the result is false.
    if (!link.jobs()->run(&job))
        return false;
    return AwaitCardJob(job);
}

} // namespace qv::cli
