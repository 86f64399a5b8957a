#pragma once

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace qvtest {

// A quorvex-card process (from QUORVEX_BIN) on a new pty or a TCP port of loopback, with the given
// faults, dumping what it holds when it ends.
struct CardProcess
{
    QTemporaryDir dump;
    QProcess process;
    QString port; // as the CLI and the link take it; empty when the card did not start

    CardProcess(bool tcp, const QStringList& faults)
    {
        const QStringList where =
            tcp ? QStringList{QStringLiteral("--tcp"), QStringLiteral("0")} : QStringList{QStringLiteral("--pty")};
        process.start(qEnvironmentVariable("QUORVEX_BIN") + QStringLiteral("/quorvex-card"),
                      where + QStringList{QStringLiteral("--dump"), dump.path()} + faults);
        if (process.waitForStarted(5000) && process.waitForReadyRead(5000)) {
            const QString line = QString::fromLocal8Bit(process.readLine()).trimmed();
            if (!line.isEmpty())
                port = tcp ? QStringLiteral("tcp://127.0.0.1:") + line : line;
        }
    }
    ~CardProcess()
    {
        if (process.state() != QProcess::NotRunning)
            kill();
    }
    // The card pulled out: no goodbye, no dump.
    void kill()
    {
        process.kill();
        process.waitForFinished(5000);
    }
    // Ends the card (if the fault has not ended it already) and reads the slots its dump holds.
    QList<int> storedSlots()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            process.waitForFinished(5000);
        }
        QFile f(dump.filePath(QStringLiteral("state.json")));
        if (!f.open(QIODevice::ReadOnly))
            return {-1};
        QList<int> held;
        for (const QJsonValue& v :
             QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("slots")).toArray())
            held << v.toObject().value(QStringLiteral("slot")).toInt();
        return held;
    }
};

} // namespace qvtest
