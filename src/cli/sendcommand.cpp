// `send`: the program transfer from a shell, with the same blocks, waits and screen frames as the
// application.
#include "cardlink.h"
#include "cli.h"

#include "app/projectstore.h"
#include "link/commands.h"
#include "link/replydispatcher.h"
#include "link/transferservice.h"

#include <QEventLoop>
#include <QTimer>

namespace qv::cli {

namespace {

// Runs one transfer to its end, reporting progress on stderr.
bool runTransfer(Context& ctx, TransferService& transfers, SendRVFThread* job, const QString& what)
{
    if (!job)
        return false;
    bool ok = false;
    QEventLoop loop;
    QObject::connect(job, &SendRVFThread::progress, &loop,
                     [&](int done, int count, qint64 bytes, int percent) {
                         QString line = QStringLiteral("%1: block %2/%3  %4%").arg(what).arg(done).arg(count).arg(percent);
                         const double left = transfers.wireSeconds(job->wireBytes() - bytes);
                         if (left > 0.5)
                             line += QStringLiteral("  about %1 s left").arg(qRound(left));
                         ctx.err << line << Qt::endl;
                     });
    QObject::connect(job, &SendRVFThread::finished, &loop, [&](bool result) {
        ok = result;
        loop.quit();
    });
    if (job->isRunning())
        loop.exec();
    else
        ok = transfers.status().result == TransferStatus::Success;
    return ok;
}

int sendCommand(Context& ctx)
{
    QList<int> programs;
    int card = -1;
    QStringList ids = ctx.args.values(QStringLiteral("program"));
    if (ctx.args.has(QStringLiteral("program")))
        ids += ctx.args.positional();
    else if (!ctx.args.positional().isEmpty())
        return ctx.fail(ExitUsage, QStringLiteral("unexpected “%1”").arg(ctx.args.positional().first()));
    for (const QString& id : ids) {
        int n = 0;
        if (!ParseInt(id, &n))
            return ctx.fail(ExitUsage, QStringLiteral("a program id is a whole number, not “%1”").arg(id));
        programs.append(n);
    }
    QString error;
    if (ctx.args.has(QStringLiteral("card")) && !ctx.args.intValue(QStringLiteral("card"), &card, &error))
        return ctx.fail(ExitUsage, error);
    if (programs.isEmpty() == (card < 0))
        return ctx.fail(ExitUsage, QStringLiteral("give --program ID ... or --card ID"));

    ProjectStore* store = ctx.store();
    if (!store)
        return ExitStore;
    for (int id : programs)
        if (!store->program(id))
            return ctx.fail(ExitUsage, QStringLiteral("no program with id %1").arg(id));
    if (card >= 0 && !store->cardById(card))
        return ctx.fail(ExitUsage, QStringLiteral("no card with id %1").arg(card));

    int status = 0;
    std::unique_ptr<Link> link = OpenCardLink(ctx, &status);
    if (!link)
        return status;
    TransferService transfers(store);
    transfers.language = ctx.language();
    transfers.baud = link->baudRate();
    transfers.writeBlock = [&](const QByteArray& frame) { return link->writeRaw(frame); };
    transfers.sendScreen = [&](char digit) { link->send(cmd::ScreenControl(static_cast<cmd::Screen>(digit))); };
    QObject::connect(link->dispatcher(), &ReplyDispatcher::acknowledged, &transfers, &TransferService::acknowledge);
    QObject::connect(link.get(), &Link::portFailed, &transfers, &TransferService::portLost);

    bool refusedAny = false;
    if (card >= 0 && store->programsOfCard(card).isEmpty()) {
        // The send dialog does nothing for a card without programs; neither does this.
        ctx.err << QStringLiteral("card %1 has no programs").arg(card) << Qt::endl;
    } else if (card >= 0) {
        // As the send dialog: screen off, a second's pause, every program in slot order, screen on.
        QByteArray stream;
        for (const ProgramRow& p : store->programsOfCard(card)) {
            QString refused;
            stream += transfers.streamFor(p.id, &refused);
            refusedAny = refusedAny || !refused.isEmpty();
            if (!refused.isEmpty())
                ctx.err << QStringLiteral("program %1: %2").arg(p.id).arg(refused) << Qt::endl;
        }
        transfers.sendScreen('2');
        QEventLoop pause;
        QTimer::singleShot(1000, &pause, &QEventLoop::quit);
        pause.exec();
        runTransfer(ctx, transfers, transfers.sendStream(stream, SendRVFThread::Dialog, 0),
                    QStringLiteral("card %1").arg(card));
    } else {
        for (int id : programs) {
            QString refused;
            SendRVFThread* job = transfers.sendProgram(id, &refused);
            if (!job) {
                refusedAny = true;
                ctx.err << QStringLiteral("program %1: %2")
                               .arg(id)
                               .arg(refused.isEmpty() ? QStringLiteral("nothing to send") : refused)
                        << Qt::endl;
                continue;
            }
            runTransfer(ctx, transfers, job, QStringLiteral("program %1").arg(id));
        }
    }
    const TransferStatus& result = transfers.status();
    ctx.row({QStringLiteral("ok"), QString::number(result.okCount), QStringLiteral("lose"),
             QString::number(result.loseCount)});
    if (result.loseCount > 0)
        return ExitCardFailed;
    return refusedAny ? ExitRefused : ExitOk;
}

void addSendCommand(QList<Command>& c)
{
    c.append({QStringLiteral("send"), QStringLiteral("(--program ID ... | --card ID)"),
              QStringLiteral("sends programs one by one, or every program of a card with the screen blanked; "
                             "prints ok N lose M (exit 1 when a block was not acknowledged, 3 when a program was refused)"),
              {QStringLiteral("program"), QStringLiteral("card")},
              {},
              sendCommand});
}

const bool registered = RegisterCommands(31, addSendCommand);

} // namespace

} // namespace qv::cli
