// Many signs at once: four virtual cards pacing their lines at 115200 baud, each given the same 20
// page programs, sent through the real quorvex-cli. Prints the time of one card alone, of
// `fleet send` to all four (the target: at most 1.2 times one card; one after the other it would
// be four times), and of `fleet send --changed` after one program of each card was edited (the
// target: at most a tenth of a full send).
#include "store/projectstore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kCards = 4;
constexpr int kPrograms = 20;

QString bin(const char* name)
{
    return QCoreApplication::applicationDirPath() + u'/' + QString::fromLatin1(name);
}

struct Cli
{
    int status = -1;
    QString out;
    QString err;
    double ms = 0;
};

Cli cli(const QStringList& args)
{
    QProcess p;
    QElapsedTimer clock;
    clock.start();
    p.start(bin("quorvex-cli"), args);
    Cli r;
    if (!p.waitForStarted() || !p.waitForFinished(600000))
        return r;
    r.ms = double(clock.nsecsElapsed()) / 1e6;
    r.status = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QString& text)
{
    QFile f(dir.filePath(name));
    if (f.open(QIODevice::WriteOnly))
        f.write(text.toUtf8());
    return f.fileName();
}

// A programme notice of several pages on a 384 x 128 sign.
QString notice(int n, const QString& extra = {})
{
    QString html = QStringLiteral("<p style=\"font-size:28px\">Route %1%2</p>").arg(n).arg(extra);
    for (int line = 0; line < 9; ++line)
        html += QStringLiteral("<p style=\"font-size:28px\">Stop %1: %2 min</p>").arg(line + 1).arg((n * 7 + line) % 60);
    return html;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const QStringList store{QStringLiteral("--store"), dir.filePath(QStringLiteral("set.qvd"))};

    // The project: four cards, each with the same 20 programs.
    QList<int> cards;
    int blocksPerCard = 0;
    for (int c = 0; c < kCards; ++c) {
        const Cli card = cli(store + QStringList{"card", "add", "--name", QStringLiteral("bus%1").arg(c), "--width",
                                                 "384", "--height", "128"});
        if (card.status != 0) {
            std::fprintf(stderr, "card add failed: %s\n", qPrintable(card.err));
            return 1;
        }
        cards << card.out.trimmed().toInt();
        for (int p = 0; p < kPrograms; ++p) {
            const QString html = writeFile(dir, QStringLiteral("p%1.html").arg(p), notice(p));
            const Cli added = cli(store + QStringList{"program", "add-rich", "--card", QString::number(cards.last()),
                                                      "--html", html});
            if (added.status != 0) {
                std::fprintf(stderr, "program add-rich failed: %s\n", qPrintable(added.err));
                return 1;
            }
            const QStringList fields = added.out.trimmed().split(u'\t');
            if (c == 0)
                blocksPerCard += fields.value(2).toInt();
        }
    }

    std::vector<std::unique_ptr<QProcess>> signs;
    QStringList ports;
    for (int c = 0; c < kCards; ++c) {
        auto sign = std::make_unique<QProcess>();
        // Each sign is set up for its card's 384 x 128 panel, as a sign in service is.
        sign->start(bin("quorvex-card"), {QStringLiteral("--pty"), QStringLiteral("--baud"), QStringLiteral("115200"),
                                          QStringLiteral("--width"), QStringLiteral("384"), QStringLiteral("--height"),
                                          QStringLiteral("128")});
        if (!sign->waitForStarted(5000) || !sign->waitForReadyRead(5000)) {
            std::fprintf(stderr, "quorvex-card did not start\n");
            return 1;
        }
        ports << QString::fromLocal8Bit(sign->readLine()).trimmed();
        signs.push_back(std::move(sign));
    }
    QString all;
    for (int c = 0; c < kCards; ++c)
        all += QStringLiteral("%1 %2\n").arg(cards[c]).arg(ports[c]);
    const QString oneFile = writeFile(dir, QStringLiteral("one.txt"), all.section(u'\n', 0, 0) + u'\n');
    const QString allFile = writeFile(dir, QStringLiteral("all.txt"), all);
    const QStringList fleet = store + QStringList{"--rate", "115200", "fleet", "send"};

    std::printf("%d cards, %d programs each, %d blocks per card, 115200 baud\n", kCards, kPrograms, blocksPerCard);
    const Cli one = cli(fleet + QStringList{oneFile});
    std::printf("one card alone:                      %8.0f ms  (exit %d)\n", one.ms, one.status);
    const Cli four = cli(fleet + QStringList{allFile});
    std::printf("fleet send, four cards at once:      %8.0f ms  (exit %d)  %.2f x one card  [target <= 1.20; "
                "one after the other: 4.00]\n",
                four.ms, four.status, four.ms / one.ms);

    // One program of each card edited: its new pages are all that goes.
    {
        qv::StoreError error;
        auto s = qv::ProjectStore::Open(dir.filePath(QStringLiteral("set.qvd")), &error);
        if (!s) {
            std::fprintf(stderr, "store: %s\n", qPrintable(qv::DescribeStoreError(error, 3)));
            return 1;
        }
        for (int c = 0; c < kCards; ++c) {
            // The first notice takes the second one's text: pages as many, dots different.
            const QList<qv::ProgramRow> programs = s->programsOfCard(cards[c]);
            qv::ProgramRow row = programs.at(0);
            row.content = programs.at(1).content;
            s->updateProgram(row, qv::ProgramColumns::RichText);
        }
    }
    const Cli changed = cli(fleet + QStringList{allFile, "--changed"});
    std::printf("fleet send --changed, one per card:  %8.0f ms  (exit %d)  %.3f x a full send  [target <= 0.100]\n",
                changed.ms, changed.status, changed.ms / four.ms);
    std::printf("%s", qPrintable(changed.out));
    const Cli nothing = cli(fleet + QStringList{allFile, "--changed"});
    std::printf("fleet send --changed, nothing changed: %6.0f ms  (exit %d)\n", nothing.ms, nothing.status);

    for (auto& sign : signs) {
        sign->terminate();
        sign->waitForFinished(5000);
    }
    return 0;
}
