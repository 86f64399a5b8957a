// The store after a writer died at each point where it touched the disk.
//
// The writer is this binary again, run with QV_CRASH_STORE set. It goes through the store's own
// saves, renumberings and card deletions while SQLite's file layer is wrapped so that the K-th
// write, truncation, sync or deletion of any of its files ends the process at once, as a kill or a
// power cut would (what was written before stays in the file, nothing after it happens). After every
// such death the store must open, pass SQLite's integrity check and hold exactly what the writer had
// finished, or that plus the step it was in: nothing torn, nothing finished lost.
#include "store/projectstore.h"
#include "support/storedigest.h"
#include "support/storefixture.h"

#include <QCryptographicHash>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>

#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

using namespace qv;

namespace {

// ---- the step the writer goes through, and what the store holds after each of them

struct Step
{
    enum Kind { AddCard, Save, Move, DeleteCard } kind;
    QString card;
    QString tag = {};   // the program's name
    int slot = 0;
    int size = 0;
    int version = 0;
    bool rich = false;
};

QByteArray contentOf(const QString& tag, int version, int size)
{
    // Bytes that differ per program and per version, so a page of another one never passes for it.
    QByteArray out(size, Qt::Uninitialized);
    quint32 x = qHash(tag) ^ quint32(version * 2654435761u) ^ quint32(size);
    for (int i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        out[i] = char(x >> 24);
    }
    return out;
}

QList<Step> scenario()
{
    // Contents from a few hundred bytes to several pages, so commits grow, shrink and rewrite the file.
    return {
        {Step::AddCard, QStringLiteral("站台")},
        {Step::Save, QStringLiteral("站台"), QStringLiteral("t1"), 0, 300, 1, false},
        {Step::Save, QStringLiteral("站台"), QStringLiteral("r1"), 1, 20000, 1, true},
        {Step::AddCard, QStringLiteral("Shop 'A'; --")},
        {Step::Save, QStringLiteral("Shop 'A'; --"), QStringLiteral("t2"), 0, 9000, 1, false},
        {Step::Save, QStringLiteral("站台"), QStringLiteral("t1"), 0, 45000, 2, false},
        {Step::Move, QStringLiteral("站台"), QStringLiteral("r1"), 7},
        {Step::Save, QStringLiteral("站台"), QStringLiteral("r1"), 7, 1200, 2, true},
        {Step::Save, QStringLiteral("Shop 'A'; --"), QStringLiteral("r2"), 3, 30000, 1, true},
        {Step::DeleteCard, QStringLiteral("站台")},
        {Step::Save, QStringLiteral("Shop 'A'; --"), QStringLiteral("t2"), 0, 500, 2, false},
        {Step::Move, QStringLiteral("Shop 'A'; --"), QStringLiteral("t2"), 12},
    };
}

struct Held
{
    QString card;
    int slot = 0;
    QByteArray digest;
    bool operator==(const Held&) const = default;
};
using State = QMap<QString, Held>; // by program name

QByteArray digestOf(const QByteArray& content)
{
    return QCryptographicHash::hash(content, QCryptographicHash::Sha256);
}

// What the store holds once the first `done` steps are finished.
State expectedAfter(int done)
{
    State s;
    const QList<Step> steps = scenario();
    for (int i = 0; i < done; ++i) {
        const Step& st = steps.at(i);
        switch (st.kind) {
        case Step::AddCard:
            break;
        case Step::Save:
            s[st.tag] = Held{st.card, st.slot, digestOf(contentOf(st.tag, st.version, st.size))};
            break;
        case Step::Move:
            s[st.tag].slot = st.slot;
            break;
        case Step::DeleteCard:
            s.removeIf([&](const auto& it) { return it.value().card == st.card; });
            break;
        }
    }
    return s;
}

std::optional<ProgramRow> programNamed(ProjectStore& store, int card, const QString& name)
{
    for (const ProgramRow& p : store.programsOfCard(card))
        if (p.name == name)
            return p;
    return std::nullopt;
}

bool runStep(ProjectStore& store, const Step& st)
{
    const std::optional<CardRow> card = store.cardByName(st.card);
    switch (st.kind) {
    case Step::AddCard:
        return qvtest::addCard(store, st.card) > 0;
    case Step::Save: {
        if (!card)
            return false;
        ProgramRow row = programNamed(store, card->id, st.tag).value_or(ProgramRow{});
        row.name = st.tag;
        row.cardId = card->id;
        row.item = st.slot;
        row.frame = 1;
        row.type = st.rich ? RichTextProgram : TextProgram;
        row.filetype = st.rich ? PagesFile : TextFile;
        row.content = contentOf(st.tag, st.version, st.size);
        return store.writeProgram(row, st.rich ? ProgramColumns::RichText : ProgramColumns::Text) > 0;
    }
    case Step::Move: {
        const auto p = card ? programNamed(store, card->id, st.tag) : std::nullopt;
        return p && store.setProgramSlot(p->id, st.slot);
    }
    case Step::DeleteCard:
        return card && store.deleteCard(card->id);
    }
    return false;
}

// ---- SQLite's file layer with a point of death

sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_vfs;
sqlite3_io_methods g_methods;
long g_touches = 0;
long g_dieAt = 0; // 0: never

void touch()
{
    ++g_touches;
    if (g_dieAt > 0 && g_touches == g_dieAt)
        _exit(9);
}

struct WrappedFile
{
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_file* realOf(sqlite3_file* f)
{
    return reinterpret_cast<WrappedFile*>(f)->real;
}

int wClose(sqlite3_file* f)
{
    const int rc = realOf(f)->pMethods ? realOf(f)->pMethods->xClose(realOf(f)) : SQLITE_OK;
    return rc;
}
int wRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o)
{
    return realOf(f)->pMethods->xRead(realOf(f), b, n, o);
}
int wWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o)
{
    touch();
    return realOf(f)->pMethods->xWrite(realOf(f), b, n, o);
}
int wTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    touch();
    return realOf(f)->pMethods->xTruncate(realOf(f), size);
}
// The writer dies as a process, not as a machine: the system keeps what it was given, so a sync is
// a point of death but need not reach the disk (which keeps the test fast).
int wSync(sqlite3_file*, int)
{
    touch();
    return SQLITE_OK;
}
int wFileSize(sqlite3_file* f, sqlite3_int64* size)
{
    return realOf(f)->pMethods->xFileSize(realOf(f), size);
}
int wLock(sqlite3_file* f, int l)
{
    return realOf(f)->pMethods->xLock(realOf(f), l);
}
int wUnlock(sqlite3_file* f, int l)
{
    return realOf(f)->pMethods->xUnlock(realOf(f), l);
}
int wCheckReserved(sqlite3_file* f, int* out)
{
    return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
}
int wControl(sqlite3_file* f, int op, void* arg)
{
    return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
}
int wSectorSize(sqlite3_file* f)
{
    return realOf(f)->pMethods->xSectorSize(realOf(f));
}
int wDevice(sqlite3_file* f)
{
    return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
}

int wOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
{
    auto* w = reinterpret_cast<WrappedFile*>(f);
    w->real = reinterpret_cast<sqlite3_file*>(w + 1);
    const int rc = g_real->xOpen(g_real, name, w->real, flags, outFlags);
    // Version 1 methods only: no shared memory or mapping, so every change goes through xWrite.
    w->base.pMethods = w->real->pMethods ? &g_methods : nullptr;
    return rc;
}
int wDelete(sqlite3_vfs*, const char* name, int /*syncDir*/)
{
    // Deleting the journal is the moment a change is committed.
    touch();
    return g_real->xDelete(g_real, name, 0);
}

void installDeathPoint(long dieAt)
{
    g_dieAt = dieAt;
    g_real = sqlite3_vfs_find(nullptr);
    g_vfs = *g_real;
    g_vfs.zName = "qv-crash";
    g_vfs.szOsFile = int(sizeof(WrappedFile)) + g_real->szOsFile;
    g_vfs.xOpen = wOpen;
    g_vfs.xDelete = wDelete;
    std::memset(&g_methods, 0, sizeof g_methods);
    g_methods.iVersion = 1;
    g_methods.xClose = wClose;
    g_methods.xRead = wRead;
    g_methods.xWrite = wWrite;
    g_methods.xTruncate = wTruncate;
    g_methods.xSync = wSync;
    g_methods.xFileSize = wFileSize;
    g_methods.xLock = wLock;
    g_methods.xUnlock = wUnlock;
    g_methods.xCheckReservedLock = wCheckReserved;
    g_methods.xFileControl = wControl;
    g_methods.xSectorSize = wSectorSize;
    g_methods.xDeviceCharacteristics = wDevice;
    sqlite3_vfs_register(&g_vfs, 1);
}

void say(const QByteArray& line)
{
    // Unbuffered: a line written here is on the pipe before any later death.
    const QByteArray l = line + '\n';
    (void)!::write(1, l.constData(), size_t(l.size()));
}

// The writer: every step of the scenario, one line per finished step, then the count of touches.
int runWriter(const QString& path)
{
    installDeathPoint(std::atoll(qgetenv("QV_CRASH_AT").constData()));
    {
        StoreError error;
        auto store = ProjectStore::Open(path, &error);
        if (!store) {
            say("cannot open: " + DescribeStoreError(error, 3).toUtf8());
            return 3;
        }
        const QList<Step> steps = scenario();
        for (int i = 0; i < steps.size(); ++i) {
            if (!runStep(*store, steps.at(i))) {
                say("step failed: " + QByteArray::number(i) + ' ' + store->lastError().toUtf8());
                return 3;
            }
            say("done " + QByteArray::number(i + 1));
        }
    }
    say("touches " + QByteArray::number(g_touches));
    return 0;
}

using qvtest::rawScalar;

} // namespace

class TestStoreCrash : public QObject
{
    Q_OBJECT
private slots:
    void scenarioModelIsWhatTheStoreHolds();
    void deathAtEveryTouchLeavesAWholeStore();

private:
    struct Run
    {
        int exitCode = -1;
        int done = 0;
        long touches = -1;
        QByteArray output;
    };
    Run runWriterProcess(const QString& path, long dieAt);
    State stateOf(const QString& path, QString* problem);
};

TestStoreCrash::Run TestStoreCrash::runWriterProcess(const QString& path, long dieAt)
{
    QProcess writer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QV_CRASH_STORE"), path);
    env.insert(QStringLiteral("QV_CRASH_AT"), QString::number(dieAt));
    writer.setProcessEnvironment(env);
    writer.start(QCoreApplication::applicationFilePath(), {});
    Run run;
    if (!writer.waitForFinished(60000)) {
        writer.kill();
        writer.waitForFinished();
        return run;
    }
    run.exitCode = writer.exitStatus() == QProcess::NormalExit ? writer.exitCode() : -1;
    run.output = writer.readAllStandardOutput();
    for (const QByteArray& line : run.output.split('\n')) {
        if (line.startsWith("done "))
            run.done = line.mid(5).toInt();
        else if (line.startsWith("touches "))
            run.touches = line.mid(8).toLong();
    }
    return run;
}

State TestStoreCrash::stateOf(const QString& path, QString* problem)
{
    StoreError error;
    auto store = ProjectStore::Open(path, &error);
    if (!store) {
        *problem = DescribeStoreError(error, 3);
        return {};
    }
    State s;
    for (const CardRow& card : store->cards()) {
        QSet<int> taken;
        for (const ProgramRow& p : store->programsOfCard(card.id)) {
            if (s.contains(p.name) || taken.contains(p.item))
                *problem = QStringLiteral("program %1 twice, or two programs in slot %2").arg(p.name).arg(p.item);
            taken.insert(p.item);
            s[p.name] = Held{card.name, p.item, digestOf(p.content)};
        }
    }
    store.reset();
    const QString check = rawScalar(path, QStringLiteral("PRAGMA integrity_check")).toString();
    if (check != u"ok")
        *problem = QStringLiteral("integrity check: ") + check;
    // A card deletion is all or nothing: no program outlives its card.
    if (rawScalar(path, QStringLiteral("SELECT COUNT(*) FROM items WHERE card NOT IN (SELECT id FROM cards)")).toInt())
        *problem = QStringLiteral("programs of a deleted card are left");
    return s;
}

void TestStoreCrash::scenarioModelIsWhatTheStoreHolds()
{
    // Without a death the writer finishes every step, and the model says what it left.
    qvtest::StoreFixture f;
    f.store.reset();
    const Run run = runWriterProcess(f.path(), 0);
    QVERIFY2(run.exitCode == 0, run.output.constData());
    QCOMPARE(run.done, scenario().size());
    QVERIFY(run.touches > 0);
    QString problem;
    const State held = stateOf(f.path(), &problem);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(held, expectedAfter(int(scenario().size())));
    QCOMPARE(held.size(), 2); // t2 and r2 of the card that stays
    QVERIFY(expectedAfter(3) != expectedAfter(2));
}

void TestStoreCrash::deathAtEveryTouchLeavesAWholeStore()
{
    qvtest::StoreFixture f;
    f.store.reset();
    const QString fresh = f.path() + QStringLiteral(".fresh");
    QVERIFY(QFile::copy(f.path(), fresh));
    const Run whole = runWriterProcess(f.path(), 0);
    QVERIFY2(whole.exitCode == 0, whole.output.constData());

    int deaths = 0, midStep = 0;
    for (long at = 1; at <= whole.touches; ++at) {
        // Every run starts from the same store, so the same touch is the same point of the same step.
        for (const QString& leftover :
             QStringList{f.path(), f.path() + QStringLiteral("-journal"), f.path() + QStringLiteral(".lock")})
            QFile::remove(leftover);
        QVERIFY(QFile::copy(fresh, f.path()));
        const Run run = runWriterProcess(f.path(), at);
        QVERIFY2(run.exitCode == 9, qPrintable(QStringLiteral("death at touch %1: %2").arg(at).arg(QString::fromUtf8(run.output))));
        ++deaths;
        QString problem;
        const State held = stateOf(f.path(), &problem);
        QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("death at touch %1 after step %2: %3").arg(at).arg(run.done).arg(problem)));
        const bool before = held == expectedAfter(run.done);
        const bool after = run.done < scenario().size() && held == expectedAfter(run.done + 1);
        QVERIFY2(before || after,
                 qPrintable(QStringLiteral("death at touch %1 after step %2: the store holds %3 programs, neither the "
                                           "finished steps nor the next one")
                                .arg(at)
                                .arg(run.done)
                                .arg(held.size())));
        if (run.done < scenario().size())
            ++midStep;
    }
    qInfo("%d deaths, one at every touch of the disk; %d of them before the writer had finished its steps", deaths,
          midStep);
}

int main(int argc, char** argv)
{
    const QByteArray store = qgetenv("QV_CRASH_STORE");
    if (!store.isEmpty()) {
        QCoreApplication app(argc, argv);
        return runWriter(QString::fromLocal8Bit(store));
    }
    QCoreApplication app(argc, argv);
    TestStoreCrash t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_storecrash.moc"
