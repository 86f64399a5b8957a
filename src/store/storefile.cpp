#include "storefile.h"

#include "accesscode.h"
#include "storelock.h"
#include "storeschema.h"
#include "uitext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryFile>
#include <QUuid>
#include <QtEndian>

#include <filesystem>

Q_LOGGING_CATEGORY(lcStore, "qv.store", QtWarningMsg)

namespace qv {

namespace {

constexpr char kSqliteMagic[] = "SQLite format 3";
// SQLite's primary result code for a write refused on a read-only connection.
constexpr int kSqliteReadOnly = 8;

QString readResource(const QString& name)
{
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// Rows of a seed table: tab-separated, first line a header.
QList<QStringList> readSeed(const QString& name)
{
    QList<QStringList> rows;
    const QStringList lines = readResource(name).split(u'\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        rows.append(lines[i].split(u'\t'));
    }
    return rows;
}

// What the file's first 100 bytes say: an SQLite database of ours, someone else's, or neither.
enum class HeaderVerdict { Ours, Foreign, NotSqlite };

HeaderVerdict inspectHeader(const QString& path, QString* detail)
{
    // Opening a pipe for reading would wait for a writer for ever.
    if (!QFileInfo(path).isFile()) {
        *detail = QStringLiteral("not a regular file");
        return HeaderVerdict::NotSqlite;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *detail = f.errorString();
        return HeaderVerdict::NotSqlite;
    }
    const QByteArray head = f.read(100);
    if (head.size() < 100 || !head.startsWith(QByteArray(kSqliteMagic, sizeof kSqliteMagic))) {
        *detail = QStringLiteral("not an SQLite database");
        return HeaderVerdict::NotSqlite;
    }
    const quint32 appId = qFromBigEndian<quint32>(head.constData() + 68);
    if (appId != StoreFile::kApplicationId) {
        *detail = QStringLiteral("an SQLite database of another application");
        return HeaderVerdict::Foreign;
    }
    return HeaderVerdict::Ours;
}

enum class SizeVerdict { Whole, Short, Odd };

// What the header says of the file's length against what it is. A file shorter than its header
// says lost its tail: SQLite would read the missing bytes as empty and write on top of them.
SizeVerdict checkSize(const QString& path, QString* detail)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return SizeVerdict::Odd;
    const QByteArray head = f.read(100);
    const qint64 size = f.size();
    if (head.size() < 100)
        return SizeVerdict::Odd;
    const quint32 rawPageSize = qFromBigEndian<quint16>(head.constData() + 16);
    const qint64 pageSize = rawPageSize == 1 ? 65536 : rawPageSize;
    const quint32 changeCounter = qFromBigEndian<quint32>(head.constData() + 24);
    const quint32 pages = qFromBigEndian<quint32>(head.constData() + 28);
    const quint32 validFor = qFromBigEndian<quint32>(head.constData() + 92);
    // A page size SQLite never writes (0 among them) says nothing of the length.
    if (pageSize < 512) {
        *detail = QStringLiteral("the header's page size %1 is not one SQLite writes").arg(pageSize);
        return SizeVerdict::Odd;
    }
    if (size % pageSize != 0) {
        *detail = QStringLiteral("%1 bytes is not a whole number of %2-byte pages").arg(size).arg(pageSize);
        return pages > 0 && changeCounter == validFor && size < qint64(pages) * pageSize
                   ? SizeVerdict::Short
                   : SizeVerdict::Odd;
    }
    // The page count in the header is only valid when it was written with the change counter.
    if (changeCounter != validFor || pages == 0)
        return SizeVerdict::Whole;
    const qint64 expected = qint64(pages) * pageSize;
    if (size < expected) {
        *detail = QStringLiteral("%1 bytes where the header says %2").arg(size).arg(expected);
        return SizeVerdict::Short;
    }
    return size == expected ? SizeVerdict::Whole : SizeVerdict::Odd;
}

// Settings of every connection to a store, also after compact() opened it again.
void applyConnectionSettings(QSqlDatabase& db)
{
    // A store can come from anywhere (a colleague's copy, a stick): functions in what its schema
    // might carry must not run with our rights. Opening refuses a schema that is not ours; this
    // holds for a schema changed while the store is open.
    QSqlQuery(QStringLiteral("PRAGMA trusted_schema = OFF"), db);
    // A cell whose size runs past its page is reported as damage when the page is read, instead of
    // being read as whatever lies beyond it.
    QSqlQuery(QStringLiteral("PRAGMA cell_size_check = ON"), db);
}

QSqlDatabase openConnection(const QString& name, const QString& path, bool readOnly = false)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    // A busy store means another writer: fail fast instead of hanging the window.
    db.setConnectOptions(readOnly ? QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000;QSQLITE_OPEN_READONLY")
                                  : QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
    if (db.open())
        applyConnectionSettings(db);
    return db;
}

// True when the check finds nothing; otherwise `detail` holds its first finding. The full check
// also compares every index with its table, which the quick one leaves out.
bool checkIntegrity(QSqlDatabase db, bool full, QString* detail)
{
    QSqlQuery q(db);
    if (!q.exec(full ? QStringLiteral("PRAGMA integrity_check(1)") : QStringLiteral("PRAGMA quick_check(1)")) ||
        !q.next()) {
        *detail = q.lastError().isValid() ? q.lastError().text() : QStringLiteral("the check gave no answer");
        return false;
    }
    const QString first = q.value(0).toString();
    if (first != u"ok") {
        *detail = first;
        return false;
    }
    return true;
}

// SQLite's own word for a file it cannot make sense of (extended codes keep it in the low byte).
bool saysDamaged(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    constexpr int kCorrupt = 11, kNotADatabase = 26;
    return ok && (code == kCorrupt || code == kNotADatabase);
}

// Only a SELECT leaves the file as it is; everything else through prepare() counts as a write.
bool isRead(const QString& sql)
{
    return QStringView(sql).trimmed().startsWith(QStringLiteral("SELECT"), Qt::CaseInsensitive);
}

bool seedStore(QSqlDatabase& db, int language, QString* error)
{
    QSqlQuery q(db);
    auto fail = [&](const QSqlQuery& failed) {
        *error = failed.lastError().text();
        return false;
    };

    q.prepare(QStringLiteral("INSERT INTO \"设置\"(\"名称\", \"值\") VALUES(:n, :v)"));
    q.bindValue(QStringLiteral(":n"), QStringLiteral("语言"));
    q.bindValue(QStringLiteral(":v"), language);
    if (!q.exec())
        return fail(q);
    // The access code guarding card settings; a setting, so it can be changed without a new build,
    // and kept as a digest only.
    q.bindValue(QStringLiteral(":n"), QStringLiteral("访问码"));
    q.bindValue(QStringLiteral(":v"), HashAccessCode(QStringLiteral("574")));
    if (!q.exec())
        return fail(q);

    // No port chosen yet (COM index -1): the first start opens a USB adapter if one is plugged in,
    // otherwise it asks the operator, instead of opening a COM1 that may lead nowhere.
    if (!q.exec(QStringLiteral("INSERT INTO \"通信\"(\"端口\", \"速率\", \"设备\") VALUES(-1, 54, '')")))
        return fail(q);

    q.prepare(QStringLiteral("INSERT INTO \"方式\"(\"属性\", \"排序\", \"序号\", \"简体\", \"繁体\", \"英文\") "
                             "VALUES(:a, :o, :c, :s, :t, :e)"));
    for (const QStringList& r : readSeed(QStringLiteral(":/data/effects.tsv"))) {
        if (r.size() != 6) {
            *error = QStringLiteral("malformed effect row: ") + r.join(u'|');
            return false;
        }
        q.bindValue(QStringLiteral(":a"), r[0]);
        q.bindValue(QStringLiteral(":o"), r[1].toInt());
        q.bindValue(QStringLiteral(":c"), r[2]);
        q.bindValue(QStringLiteral(":s"), r[3]);
        q.bindValue(QStringLiteral(":t"), r[4]);
        q.bindValue(QStringLiteral(":e"), r[5]);
        if (!q.exec())
            return fail(q);
    }

    q.prepare(QStringLiteral("INSERT INTO \"语言\"(\"ID\", \"窗口\", \"简体\", \"繁体\", \"英文\") "
                             "VALUES(:i, :w, :s, :t, :e)"));
    auto unescape = [](QString s) { return s.replace(QStringLiteral("\\n"), QStringLiteral("\n")); };
    auto insertText = [&](int id, const QString& window, const QStringList& r, int first) {
        q.bindValue(QStringLiteral(":i"), id);
        q.bindValue(QStringLiteral(":w"), window);
        q.bindValue(QStringLiteral(":s"), unescape(r[first]));
        q.bindValue(QStringLiteral(":t"), unescape(r[first + 1]));
        q.bindValue(QStringLiteral(":e"), unescape(r[first + 2]));
        return q.exec();
    };
    for (const QStringList& r : readSeed(QStringLiteral(":/data/texts_main.tsv"))) {
        if (r.size() != 4) {
            *error = QStringLiteral("malformed text row: ") + r.join(u'|');
            return false;
        }
        if (!insertText(r[0].toInt(), QStringLiteral("主窗口"), r, 1))
            return fail(q);
    }
    for (const QStringList& r : readSeed(QStringLiteral(":/data/texts_editors.tsv"))) {
        if (r.size() != 5) {
            *error = QStringLiteral("malformed text row: ") + r.join(u'|');
            return false;
        }
        if (!insertText(r[1].toInt(), r[0], r, 2))
            return fail(q);
    }

    q.prepare(QStringLiteral("INSERT INTO \"meta\"(\"key\", \"value\") VALUES(:k, :v)"));
    q.bindValue(QStringLiteral(":k"), QStringLiteral("schema_version"));
    q.bindValue(QStringLiteral(":v"), QString::number(StoreFile::kSchemaVersion));
    if (!q.exec())
        return fail(q);
    q.bindValue(QStringLiteral(":k"), QStringLiteral("application"));
    q.bindValue(QStringLiteral(":v"), QStringLiteral("quorvex"));
    if (!q.exec())
        return fail(q);
    return true;
}

// Builds a complete store at `path` (which must not exist). Returns false with nothing left behind.
bool createStore(const QString& path, int language, QString* error)
{
    const QString connection = QStringLiteral("qv-create-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = false;
    {
        QSqlDatabase db = openConnection(connection, path);
        if (!db.isOpen()) {
            *error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            ok = q.exec(QStringLiteral("PRAGMA application_id = %1").arg(StoreFile::kApplicationId)) &&
                 q.exec(QStringLiteral("PRAGMA user_version = %1").arg(StoreFile::kSchemaVersion));
            if (!ok)
                *error = q.lastError().text();
            ok = ok && db.transaction();
            ok = ok && CreateStoreTables(db, error);
            ok = ok && seedStore(db, language, error);
            if (ok && !db.commit()) {
                *error = db.lastError().text();
                ok = false;
            }
            if (!ok)
                db.rollback();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    if (!ok)
        QFile::remove(path);
    return ok;
}

// Whether SQLite has a journal beside the store to roll an unfinished change back with.
bool hasRollbackJournal(const QString& path)
{
    return QFileInfo(path + QStringLiteral("-journal")).size() > 0 || QFileInfo(path + QStringLiteral("-wal")).size() > 0;
}

bool replaceFile(const QString& from, const QString& to, QString* error)
{
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()), std::filesystem::path(to.toStdU16String()),
                            ec);
    if (ec) {
        *error = QString::fromStdString(ec.message());
        return false;
    }
    return true;
}

} // namespace

int LanguageForLocale(const QLocale& locale)
{
    if (locale.language() != QLocale::Chinese)
        return 3;
    if (locale.script() == QLocale::TraditionalChineseScript)
        return 2;
    const auto territory = locale.territory();
    if (territory == QLocale::Taiwan || territory == QLocale::HongKong || territory == QLocale::Macao)
        return 2;
    return 1;
}

QString DescribeStoreError(const StoreError& e, int language)
{
    const QString file = QDir::toNativeSeparators(e.path);
    QString text;
    switch (e.kind) {
    case StoreError::None:
        return {};
    case StoreError::NotAStore:
        text = UiText("store.notAStore", language);
        break;
    case StoreError::Damaged:
        text = UiText("store.damaged", language);
        break;
    case StoreError::NewerVersion:
        text = UiText("store.newerVersion", language);
        break;
    case StoreError::Locked:
        text = UiText("store.locked", language);
        break;
    case StoreError::CannotCreate:
        text = UiText("store.cannotCreate", language);
        break;
    case StoreError::CannotOpen:
        text = UiText("store.cannotOpen", language);
        break;
    case StoreError::ForeignSchema:
        text = UiText("store.foreignSchema", language);
        break;
    case StoreError::InTheWay:
        // What stands in the way is the message itself.
        return UiText("store.inTheWay", language).arg(file, e.localDetail ? e.localDetail(language) : e.detail);
    case StoreError::ReadOnly:
        text = UiText("store.readOnly", language);
        break;
    case StoreError::DamagedInUse:
        text = UiText("store.damagedInUse", language);
        break;
    }
    text = text.arg(file);
    const QString detail = e.localDetail ? e.localDetail(language) : e.detail;
    if (!detail.isEmpty())
        text += QStringLiteral(" (") + detail + u')';
    return text;
}

// ---- opening

std::unique_ptr<StoreFile> StoreFile::Open(const QString& path, StoreError* error, const QLocale& locale, Check check)
{
    StoreError local;
    StoreError& err = error ? *error : local;
    err = StoreError{StoreError::None, path, {}};
    // `inLanguage` says the detail in the operator's language where it can; `detail` then only goes
    // to the log.
    auto failWith = [&](StoreError::Kind kind, const QString& detail,
                        LocalText inLanguage = {}) -> std::unique_ptr<StoreFile> {
        err.kind = kind;
        err.detail = inLanguage ? inLanguage(3) : detail;
        err.localDetail = std::move(inLanguage);
        qCWarning(lcStore) << "cannot open" << path << err.detail << (err.detail == detail ? QString() : detail);
        return nullptr;
    };
    auto inTheWay = [&](const StoreObstacle& o) {
        return failWith(StoreError::InTheWay, {}, [o](int language) { return DescribeStoreObstacle(o, language); });
    };

    // Every path to the same file, links included, is one store with one lock.
    const QString real = RealStorePath(path);
    const QFileInfo info(real);
    if (!QDir().mkpath(info.absolutePath()))
        return failWith(StoreError::CannotCreate, QStringLiteral("the folder cannot be created"));

    StoreLock::Result locked = StoreLock::Result::Failed;
    QString lockDetail;
    StoreObstacle obstacle;
    std::unique_ptr<StoreLock> lock = StoreLock::Acquire(real, &locked, &lockDetail, &obstacle);
    if (!lock && obstacle.kind != StoreObstacle::None)
        return inTheWay(obstacle);
    if (!lock)
        return failWith(locked == StoreLock::Result::Busy ? StoreError::Locked : StoreError::CannotOpen, lockDetail);
    // SQLite would play back, then delete, whatever stands at its journal's name.
    bool unfinished = false;
    if (obstacle = CheckJournalBeside(real, &unfinished); obstacle.kind != StoreObstacle::None)
        return inTheWay(obstacle);

    bool fullCheck = false;
    bool readOnly = false;
    if (info.exists()) {
        QString detail;
        const HeaderVerdict verdict = inspectHeader(real, &detail);
        if (verdict != HeaderVerdict::Ours)
            return failWith(StoreError::NotAStore, detail);
        readOnly = !StoreIsWritable(real);
        if (readOnly && unfinished)
            return failWith(
                StoreError::ReadOnly, {}, [journal = QString(real + QStringLiteral("-journal"))](int language) {
                    return UiText("store.unfinishedChange", language).arg(QDir::toNativeSeparators(journal));
                });
        switch (checkSize(real, &detail)) {
        case SizeVerdict::Short:
            // A commit cut off halfway (a kill, a power cut) leaves the new header written before
            // the pages it counts; its journal puts the file back when SQLite first reads it, and
            // the full check then judges what is left.
            if (!hasRollbackJournal(real))
                return failWith(StoreError::Damaged, detail);
            fullCheck = true;
            break;
        case SizeVerdict::Odd:
            fullCheck = true;
            break;
        case SizeVerdict::Whole:
            break;
        }
    } else {
        // Built under a name of our own beside it, so a crash never leaves half a store behind
        // and no file of anyone else's is touched.
        QString fresh;
        {
            QTemporaryFile reserve(real + QStringLiteral(".XXXXXX.new"));
            reserve.setAutoRemove(false);
            if (!reserve.open())
                return failWith(StoreError::CannotCreate, reserve.errorString());
            fresh = reserve.fileName();
        }
        QString detail;
        if (!createStore(fresh, LanguageForLocale(locale), &detail))
            return failWith(StoreError::CannotCreate, detail);
        if (!replaceFile(fresh, real, &detail)) {
            QFile::remove(fresh);
            return failWith(StoreError::CannotCreate, detail);
        }
    }
    {
        QString detail;
        switch (lock->lockStoreFile(&detail)) {
        case StoreLock::Result::Locked:
            break;
        case StoreLock::Result::Busy:
            return failWith(StoreError::Locked, detail);
        case StoreLock::Result::Failed:
            return failWith(StoreError::CannotOpen, detail);
        }
    }

    std::unique_ptr<StoreFile> store(new StoreFile);
    store->m_path = path;
    store->m_connection = QStringLiteral("qv-store-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    store->m_lock = std::move(lock);
    store->m_openEntry = OpenStoreEntry(real);
    store->m_readOnly = readOnly;
    QSqlDatabase db = openConnection(store->m_connection, real, readOnly);
    if (!db.isOpen())
        return failWith(StoreError::CannotOpen, db.lastError().text());
    // Before any statement of ours reads or writes a row: a trigger would run with our writes, a
    // view or another program's table would stand where our rows belong.
    if (const SchemaDifference d = CompareStoreSchema(db); d.kind == SchemaDifference::Unreadable)
        return failWith(StoreError::Damaged, d.detail);
    else if (d.kind != SchemaDifference::None)
        return failWith(StoreError::ForeignSchema, d.detail,
                        [d](int language) { return DescribeSchemaDifference(d, language); });

    // A file with our header can still be truncated or overwritten in the middle. The quick check
    // misses damage that the full one finds; the full one runs here whenever the store was not
    // closed cleanly by quorvex (a crash, a kill, another program) or its size is not what it says,
    // and in any case before this process first writes (prepareForWriting).
    QSqlQuery q(db);
    if (!fullCheck) {
        if (!q.exec(QStringLiteral("SELECT \"value\" FROM \"meta\" WHERE \"key\" = 'closed_cleanly'")))
            return failWith(StoreError::Damaged, q.lastError().text());
        fullCheck = !q.next() || q.value(0).toString() != u"1";
        q.finish();
    }
    // The application's check of a store closed cleanly runs beside it: until it ends, the rows
    // the window reads are checked as they are read (next()), and nothing is written.
    const bool checkBeside = check == Check::InBackground && !fullCheck;
    if (!checkBeside) {
        QString detail;
        if (!checkIntegrity(db, fullCheck, &detail))
            return failWith(StoreError::Damaged, detail);
    }
    const int version = store->schemaVersion();
    if (version <= 0)
        return failWith(StoreError::Damaged, QStringLiteral("no schema version"));
    if (version > kSchemaVersion)
        return failWith(StoreError::NewerVersion, QStringLiteral("version %1").arg(version));
    // Nothing is written before the full check (prepareForWriting); a store that cannot be written
    // (a read-only medium) is only read.
    store->holdWrites(fullCheck);
    if (checkBeside)
        store->m_backgroundCheck = std::async(std::launch::async, [real]() -> std::optional<QString> {
            const QString name = QStringLiteral("qv-check-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
            std::optional<QString> finding;
            {
                QSqlDatabase db = openConnection(name, real, true);
                QString detail;
                if (!db.isOpen())
                    finding = db.lastError().text();
                else if (!checkIntegrity(db, true, &detail))
                    finding = detail;
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
            return finding;
        });
    if (!readOnly) {
        store->correctEffectNames();
        store->correctTexts();
        store->ensureAddedTables();
        store->protectAccessCode();
    }
    if (!q.exec(QStringLiteral("PRAGMA foreign_keys = OFF")))
        return failWith(StoreError::CannotOpen, q.lastError().text());
    return store;
}

void StoreFile::correctEffectNames()
{
    // Four Simplified names were misspelt ("失量" for 矢量, "百页" for 百叶) in the catalogue a
    // store was seeded with; the other languages always had them right. Only the exact old name is
    // replaced, so a name changed by hand stays, and the codes, which programs store, never move.
    static const struct
    {
        const char* category;
        const char* code;
        const char* misspelt;
        const char* corrected;
    } names[] = {
        {"显示方式", "b", "水平百页", "水平百叶"},         {"显示方式", "c", "垂直百页", "垂直百叶"},
        {"显示方式", "t", "失量下拉", "矢量下拉"},         {"显示方式", "v", "失量上拉", "矢量上拉"},
        {"退出方式", "7", "水平百页清屏", "水平百叶清屏"}, {"退出方式", "8", "垂直百页清屏", "垂直百叶清屏"},
    };
    // Looked for first: a store that needs nothing is not written to at all.
    QSqlQuery look;
    if (!prepare(look, QStringLiteral("SELECT 1 FROM \"方式\" WHERE \"属性\" = :cat AND \"序号\" = :code "
                                      "AND \"简体\" = :old")))
        return;
    bool any = false;
    for (const auto& n : names) {
        look.bindValue(QStringLiteral(":cat"), QString::fromUtf8(n.category));
        look.bindValue(QStringLiteral(":code"), QString::fromUtf8(n.code));
        look.bindValue(QStringLiteral(":old"), QString::fromUtf8(n.misspelt));
        if (!exec(look))
            return;
        any = next(look);
        if (any || look.lastError().isValid())
            break;
    }
    look.finish();
    if (!any)
        return;
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("UPDATE \"方式\" SET \"简体\" = :fixed "
                                   "WHERE \"属性\" = :cat AND \"序号\" = :code AND \"简体\" = :old")))
        return;
    for (const auto& n : names) {
        q.bindValue(QStringLiteral(":fixed"), QString::fromUtf8(n.corrected));
        q.bindValue(QStringLiteral(":cat"), QString::fromUtf8(n.category));
        q.bindValue(QStringLiteral(":code"), QString::fromUtf8(n.code));
        q.bindValue(QStringLiteral(":old"), QString::fromUtf8(n.misspelt));
        // A store on a read-only medium keeps the old names; nothing else depends on them.
        if (!exec(q))
            return;
    }
}

void StoreFile::correctTexts()
{
    // Words of the language table that were wrong in the rows older stores were seeded with (the
    // alarm dialog's note promised 100 characters where the card takes 94). Only the old words
    // are replaced, in their own column, so a text edited by hand keeps the rest of what it says.
    for (const QStringList& r : readSeed(QStringLiteral(":/data/text_corrections.tsv"))) {
        if (r.size() != 5)
            continue;
        const QString& column = r[2];
        if (column != u"简体" && column != u"繁体" && column != u"英文")
            continue;
        // Looked for first: a store that needs nothing is not written to at all.
        QSqlQuery look;
        if (!prepare(look, QStringLiteral("SELECT 1 FROM \"语言\" WHERE \"窗口\" = :w AND \"ID\" = :id "
                                          "AND instr(\"%1\", :old) > 0")
                               .arg(column)))
            return;
        look.bindValue(QStringLiteral(":w"), r[0]);
        look.bindValue(QStringLiteral(":id"), r[1].toInt());
        look.bindValue(QStringLiteral(":old"), r[3]);
        if (!exec(look))
            return;
        const bool found = next(look);
        look.finish();
        if (!found)
            continue;
        QSqlQuery q;
        if (!prepare(q, QStringLiteral("UPDATE \"语言\" SET \"%1\" = replace(\"%1\", :old, :fixed) "
                                       "WHERE \"窗口\" = :w AND \"ID\" = :id")
                            .arg(column)))
            return;
        q.bindValue(QStringLiteral(":old"), r[3]);
        q.bindValue(QStringLiteral(":fixed"), r[4]);
        q.bindValue(QStringLiteral(":w"), r[0]);
        q.bindValue(QStringLiteral(":id"), r[1].toInt());
        // A store on a read-only medium keeps the old words.
        if (!exec(q))
            return;
    }
}

void StoreFile::ensureAddedTables()
{
    // Stores made before a table was kept get it when they are opened; one on a read-only medium
    // goes without (without acknowledged blocks it knows nothing was sent). Looked for first: making
    // it is a write, and a store that needs nothing is not written to at all.
    for (const AddedTable& table : AddedTables()) {
        QSqlQuery q;
        if (!prepare(q, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = :name")))
            return;
        q.bindValue(QStringLiteral(":name"), table.name);
        if (!exec(q) || next(q) || q.lastError().isValid())
            continue;
        q.finish();
        if (prepare(q, table.statement))
            (void)exec(q);
    }
}

void StoreFile::protectAccessCode()
{
    // A code written into the setting by hand, or by a build that kept it as it was typed, is
    // replaced by its digest; a read-only store keeps it and it still works.
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("SELECT \"值\" FROM \"设置\" WHERE \"名称\" = :n")))
        return;
    q.bindValue(QStringLiteral(":n"), QStringLiteral("访问码"));
    if (!exec(q) || !next(q))
        return;
    const QString stored = q.value(0).toString();
    q.finish();
    if (stored.isEmpty() || IsHashedAccessCode(stored))
        return;
    if (!prepare(q, QStringLiteral("UPDATE \"设置\" SET \"值\" = :v WHERE \"名称\" = :n")))
        return;
    q.bindValue(QStringLiteral(":v"), HashAccessCode(stored));
    q.bindValue(QStringLiteral(":n"), QStringLiteral("访问码"));
    (void)exec(q);
}

bool StoreFile::setCleanMark(bool clean)
{
    QSqlQuery q;
    if (!prepare(q,
                 QStringLiteral("INSERT OR REPLACE INTO \"meta\" (\"key\", \"value\") VALUES ('closed_cleanly', :v)")))
        return false;
    q.bindValue(QStringLiteral(":v"), clean ? QStringLiteral("1") : QStringLiteral("0"));
    return exec(q);
}

void StoreFile::holdWrites(bool checked)
{
    m_fullyChecked = checked;
    // A write that bypasses prepare() fails instead of reaching an unchecked file.
    QSqlQuery(QStringLiteral("PRAGMA query_only = ON"), database());
}

bool StoreFile::prepareForWriting()
{
    if (damaged())
        return false;
    if (m_writable)
        return true;
    if (m_readOnly) {
        m_lastError = DescribeStoreError({StoreError::ReadOnly, m_path, {}}, storedLanguage());
        return false;
    }
    if (m_backgroundCheck.valid())
        takeBackgroundCheck();
    if (damaged())
        return false;
    if (!m_fullyChecked) {
        QString detail;
        if (!checkIntegrity(database(), true, &detail)) {
            noteDamage(detail);
            return false;
        }
        m_fullyChecked = true;
    }
    QSqlQuery q(database());
    if (!q.exec(QStringLiteral("PRAGMA query_only = OFF"))) {
        m_lastError = q.lastError().text();
        return false;
    }
    m_writable = true;
    useWriteAheadLog(true);
    // Until the clean close says otherwise, the next opener checks the whole file. A store that
    // cannot be written (a read-only medium) keeps its mark and is checked in full every time.
    m_markedOpen = setCleanMark(false);
    return true;
}

bool StoreFile::backgroundCheckDone()
{
    if (!m_backgroundCheck.valid())
        return true;
    if (m_backgroundCheck.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return false;
    takeBackgroundCheck();
    return true;
}

void StoreFile::takeBackgroundCheck()
{
    const std::optional<QString> finding = m_backgroundCheck.get();
    if (finding)
        noteDamage(*finding);
    else
        m_fullyChecked = true;
}

void StoreFile::useWriteAheadLog(bool on)
{
    // While a process writes, commits go to the write-ahead log and reach the disk at checkpoints
    // only (SQLite's recommended level for it: a power cut may lose the last commits, never the
    // file's consistency). A small change, such as a card's acknowledged blocks, then costs no disk
    // sync. Closed, the store is a single file again, as a copy or a read-only medium wants it.
    QSqlQuery q(database());
    if (on) {
        if (!q.exec(QStringLiteral("PRAGMA journal_mode = WAL")) || !q.exec(QStringLiteral("PRAGMA synchronous = NORMAL")))
            qCWarning(lcStore) << "write-ahead log not used:" << q.lastError().text();
    } else if (!q.exec(QStringLiteral("PRAGMA journal_mode = DELETE"))) {
        qCWarning(lcStore) << "the write-ahead log stays beside" << m_path << q.lastError().text();
    }
}

bool StoreFile::next(QSqlQuery& q)
{
    if (q.next())
        return true;
    if (q.lastError().isValid()) {
        m_lastError = q.lastError().text();
        qCInfo(lcStore) << "read failed:" << m_lastError << q.lastQuery();
        noteDamage(m_lastError);
    }
    return false;
}

void StoreFile::noteDamage(const QString& detail)
{
    if (damaged())
        return;
    qCInfo(lcStore) << "damage found in" << m_path << detail;
    m_damage = StoreError{StoreError::DamagedInUse, m_path, detail};
    m_writable = false;
    QSqlQuery(QStringLiteral("PRAGMA query_only = ON"), database());
    if (m_damageListener)
        m_damageListener(m_damage);
}

StoreFile::~StoreFile()
{
    // The check reads the file on a connection of its own: it ends before the file is let go.
    if (m_backgroundCheck.valid())
        m_backgroundCheck.wait();
    // A damaged store keeps the mark that sends the next opener to the full check.
    if (m_markedOpen && !damaged()) {
        setCleanMark(true);
        useWriteAheadLog(false);
    }
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

bool StoreFile::prepare(QSqlQuery& q, const QString& sql)
{
    q = QSqlQuery(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    if (!isRead(sql) && !prepareForWriting()) {
        if (damaged())
            m_lastError = DescribeStoreError(m_damage, 3);
        return false;
    }
    if (!q.prepare(sql)) {
        m_lastError = q.lastError().text();
        qCWarning(lcStore) << "prepare failed:" << m_lastError << sql;
        // A schema SQLite cannot read is damage; a statement it does not know is ours to fix.
        if (saysDamaged(q.lastError()))
            noteDamage(m_lastError);
        return false;
    }
    return true;
}

bool StoreFile::exec(QSqlQuery& q)
{
    if (!q.exec()) {
        m_lastError = q.lastError().text();
        // SQLite's "attempt to write a readonly database", and its variants, said as the store's.
        if (m_readOnly && (q.lastError().nativeErrorCode().toInt() & 0xff) == kSqliteReadOnly)
            m_lastError = DescribeStoreError({StoreError::ReadOnly, m_path, {}}, storedLanguage());
        qCWarning(lcStore) << "statement failed:" << m_lastError << q.lastQuery();
        // Any read that fails is taken for damage; a write only when SQLite says so (a refused
        // duplicate is the system's rule, not damage).
        if (isRead(q.lastQuery()) || saysDamaged(q.lastError()))
            noteDamage(m_lastError);
        return false;
    }
    return true;
}

int StoreFile::storedLanguage()
{
    QSqlQuery q(database());
    q.prepare(QStringLiteral("SELECT \"值\" FROM \"设置\" WHERE \"名称\" = '语言'"));
    return q.exec() && q.next() ? q.value(0).toInt() : 0;
}

int StoreFile::schemaVersion()
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("SELECT \"value\" FROM \"meta\" WHERE \"key\" = 'schema_version'")) || !exec(q) ||
        !next(q))
        return 0;
    return q.value(0).toInt();
}

bool StoreFile::compact()
{
    const QString real = RealStorePath(m_path);
    QString copy;
    {
        // A name of our own: nothing of anyone else's beside the store is overwritten or removed.
        QTemporaryFile reserve(real + QStringLiteral(".XXXXXX.compact"));
        reserve.setAutoRemove(false);
        if (!reserve.open()) {
            m_lastError = reserve.errorString();
            return false;
        }
        copy = reserve.fileName();
    }
    // VACUUM INTO wants a file that does not exist yet.
    QFile::remove(copy);
    {
        QSqlQuery q;
        if (!prepare(q, QStringLiteral("VACUUM INTO :f")))
            return false;
        q.bindValue(QStringLiteral(":f"), copy);
        if (!exec(q)) {
            QFile::remove(copy);
            return false;
        }
    }
    // The copy must be a sound store of ours before it may replace the original.
    QString detail;
    if (inspectHeader(copy, &detail) != HeaderVerdict::Ours) {
        m_lastError = detail;
        QFile::remove(copy);
        return false;
    }
    QSqlDatabase::database(m_connection, false).close();
    const bool replaced = replaceFile(copy, real, &m_lastError);
    if (!replaced)
        QFile::remove(copy);
    // The lock belongs to the file now in place, before anything opens it again.
    if (replaced && !m_lock->relockStoreFile(&detail)) {
        m_lastError = detail;
        return false;
    }
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.open()) {
        m_lastError = db.lastError().text();
        return false;
    }
    applyConnectionSettings(db);
    if (m_writable)
        useWriteAheadLog(true);
    return replaced;
}

QSqlDatabase StoreFile::database() const
{
    return QSqlDatabase::database(m_connection, false);
}

void StoreFile::setLastError(const QString& text)
{
    m_lastError = text;
}

} // namespace qv
