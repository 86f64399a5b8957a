#include "projectstore.h"

#include "storelock.h"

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

// Qt binds a null QString as SQL NULL; an empty name or time is still text.
QVariant text(const QString& s)
{
    return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
}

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
    if (appId != ProjectStore::kApplicationId) {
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
    if (pageSize < 512 || size % pageSize != 0) {
        *detail = QStringLiteral("%1 bytes is not a whole number of %2-byte pages").arg(size).arg(pageSize);
        return size % pageSize != 0 && pages > 0 && changeCounter == validFor && size < qint64(pages) * pageSize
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

QSqlDatabase openConnection(const QString& name, const QString& path)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    // A busy store means another writer: fail fast instead of hanging the window.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
    db.open();
    return db;
}

bool runScript(QSqlDatabase& db, const QString& script, QString* error)
{
    const QStringList statements = script.split(QStringLiteral(";\n"), Qt::SkipEmptyParts);
    for (QString s : statements) {
        // Drop comment lines so a paragraph of comments is not sent as a statement.
        QStringList kept;
        for (const QString& line : s.split(u'\n'))
            if (!line.trimmed().startsWith(QStringLiteral("--")))
                kept.append(line);
        s = kept.join(u'\n').trimmed();
        if (s.isEmpty())
            continue;
        QSqlQuery q(db);
        if (!q.exec(s)) {
            *error = q.lastError().text() + QStringLiteral(" in: ") + s.left(80);
            return false;
        }
    }
    return true;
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
    // The access code guarding card settings; a setting, so it can be changed without a new build.
    q.bindValue(QStringLiteral(":n"), QStringLiteral("访问码"));
    q.bindValue(QStringLiteral(":v"), QStringLiteral("574"));
    if (!q.exec())
        return fail(q);

    if (!q.exec(QStringLiteral("INSERT INTO \"通信\"(\"端口\", \"速率\", \"设备\") VALUES(0, 54, '')")))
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
    q.bindValue(QStringLiteral(":v"), QString::number(ProjectStore::kSchemaVersion));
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
            ok = q.exec(QStringLiteral("PRAGMA application_id = %1").arg(ProjectStore::kApplicationId)) &&
                 q.exec(QStringLiteral("PRAGMA user_version = %1").arg(ProjectStore::kSchemaVersion));
            if (!ok)
                *error = q.lastError().text();
            ok = ok && db.transaction();
            ok = ok && runScript(db, readResource(QStringLiteral(":/data/schema.sql")), error);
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

// ---- row readers

CardRow readCard(const QSqlQuery& q)
{
    const QSqlRecord r = q.record();
    auto i = [&](const char* c) { return q.value(r.indexOf(QString::fromUtf8(c))).toInt(); };
    auto b = [&](const char* c) { return q.value(r.indexOf(QString::fromUtf8(c))).toInt() != 0; };
    auto s = [&](const char* c) { return q.value(r.indexOf(QString::fromUtf8(c))).toString(); };
    CardRow c;
    c.id = i("id");
    c.card = s("card");
    c.width = i("width");
    c.height = i("height");
    c.oe = i("oe");
    c.color = i("color");
    c.showtime = b("showtime");
    c.waittime = i("waittime");
    c.addr = i("addr");
    c.turnover = b("turnover");
    c.use138 = b("use138");
    c.ctype = i("ctype");
    c.scanmode = i("scanmode");
    c.mirror = b("mirror");
    c.dspeed = i("dspeed");
    c.dtime = i("dtime");
    c.lspeed = i("lspeed");
    c.bdspeed1 = i("bdspeed1");
    c.bdspeed2 = i("bdspeed2");
    c.powerMode = i("关机模式");
    c.firstEnabled = b("第一组使能");
    c.firstOn = s("第一组开机");
    c.firstOff = s("第一组关机");
    c.secondEnabled = b("第二组使能");
    c.secondOn = s("第二组开机");
    c.secondOff = s("第二组关机");
    return c;
}

ProgramRow readProgram(const QSqlQuery& q)
{
    const QSqlRecord r = q.record();
    auto i = [&](const char* c) { return q.value(r.indexOf(QString::fromUtf8(c))).toInt(); };
    ProgramRow p;
    p.id = i("id");
    p.name = q.value(r.indexOf(QStringLiteral("name"))).toString();
    p.card = i("card");
    p.item = i("item");
    p.frame = i("frame");
    p.type = i("type");
    p.filetype = i("filetype");
    p.color = i("color");
    p.dmode = i("dmode");
    p.fmode = i("fmode");
    p.smode = i("smode");
    p.border = i("边框");
    p.sides = i("两边装饰");
    p.font = i("字体");
    p.pagestop = i("pagestop");
    p.speed = i("speed");
    p.laststop = i("laststop");
    p.repeat = i("repeat");
    p.content = q.value(r.indexOf(QStringLiteral("content"))).toByteArray();
    p.marginLeft = i("左边距");
    p.marginRight = i("右边距");
    p.marginTop = i("上边距");
    p.marginBottom = i("下边距");
    p.valign = i("上下对齐");
    p.threshold = i("域值");
    p.singleLine = i("单行处理") != 0;
    return p;
}

ProgramBrief readBrief(const QSqlQuery& q)
{
    return ProgramBrief{q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt(), q.value(3).toInt(),
                        q.value(4).toInt()};
}

SlotEntry readSlot(const QSqlQuery& q)
{
    return SlotEntry{q.value(0).toInt(), q.value(1).toInt()};
}

// The column sets each editor's save writes, with their parameter names.
struct Column
{
    const char* column;
    const char* param;
};

const QList<Column>& columnsFor(ProgramColumns set)
{
    static const QList<Column> text = {{"name", "name"},      {"card", "card"},         {"item", "item"},
                                       {"type", "type"},      {"color", "color"},       {"dmode", "dmode"},
                                       {"fmode", "fmode"},    {"smode", "smode"},       {"pagestop", "pagestop"},
                                       {"speed", "speed"},    {"laststop", "laststop"}, {"content", "content"},
                                       {"repeat", "rpt"},     {"filetype", "filetype"}, {"边框", "border"},
                                       {"两边装饰", "sides"}, {"字体", "font"},         {"frame", "frame"}};
    static const QList<Column> rich = {
        {"name", "name"},         {"card", "card"},       {"item", "item"},         {"type", "type"},
        {"color", "color"},       {"dmode", "dmode"},     {"fmode", "fmode"},       {"smode", "smode"},
        {"pagestop", "pagestop"}, {"speed", "speed"},     {"laststop", "laststop"}, {"content", "content"},
        {"repeat", "rpt"},        {"frame", "frame"},     {"filetype", "filetype"}, {"边框", "border"},
        {"两边装饰", "sides"},    {"左边距", "ml"},       {"右边距", "mr"},         {"上边距", "mt"},
        {"下边距", "mb"},         {"上下对齐", "valign"}, {"域值", "threshold"},    {"单行处理", "single"}};
    static const QList<Column> image = {{"name", "name"},         {"card", "card"},   {"item", "item"},
                                        {"type", "type"},         {"dmode", "dmode"}, {"fmode", "fmode"},
                                        {"pagestop", "pagestop"}, {"speed", "speed"}, {"laststop", "laststop"},
                                        {"content", "content"},   {"repeat", "rpt"},  {"filetype", "filetype"}};
    switch (set) {
    case ProgramColumns::Text:
        return text;
    case ProgramColumns::RichText:
        return rich;
    case ProgramColumns::Image:
        break;
    }
    return image;
}

QVariant programValue(const ProgramRow& p, const QString& param)
{
    static const QHash<QString, QVariant (*)(const ProgramRow&)> get = {
        {QStringLiteral("name"), [](const ProgramRow& r) { return text(r.name); }},
        {QStringLiteral("card"), [](const ProgramRow& r) { return QVariant(r.card); }},
        {QStringLiteral("item"), [](const ProgramRow& r) { return QVariant(r.item); }},
        {QStringLiteral("type"), [](const ProgramRow& r) { return QVariant(r.type); }},
        {QStringLiteral("color"), [](const ProgramRow& r) { return QVariant(r.color); }},
        {QStringLiteral("dmode"), [](const ProgramRow& r) { return QVariant(r.dmode); }},
        {QStringLiteral("fmode"), [](const ProgramRow& r) { return QVariant(r.fmode); }},
        {QStringLiteral("smode"), [](const ProgramRow& r) { return QVariant(r.smode); }},
        {QStringLiteral("pagestop"), [](const ProgramRow& r) { return QVariant(r.pagestop); }},
        {QStringLiteral("speed"), [](const ProgramRow& r) { return QVariant(r.speed); }},
        {QStringLiteral("laststop"), [](const ProgramRow& r) { return QVariant(r.laststop); }},
        {QStringLiteral("content"), [](const ProgramRow& r) { return QVariant(r.content); }},
        {QStringLiteral("rpt"), [](const ProgramRow& r) { return QVariant(r.repeat); }},
        {QStringLiteral("filetype"), [](const ProgramRow& r) { return QVariant(r.filetype); }},
        {QStringLiteral("border"), [](const ProgramRow& r) { return QVariant(r.border); }},
        {QStringLiteral("sides"), [](const ProgramRow& r) { return QVariant(r.sides); }},
        {QStringLiteral("font"), [](const ProgramRow& r) { return QVariant(r.font); }},
        {QStringLiteral("frame"), [](const ProgramRow& r) { return QVariant(r.frame); }},
        {QStringLiteral("ml"), [](const ProgramRow& r) { return QVariant(r.marginLeft); }},
        {QStringLiteral("mr"), [](const ProgramRow& r) { return QVariant(r.marginRight); }},
        {QStringLiteral("mt"), [](const ProgramRow& r) { return QVariant(r.marginTop); }},
        {QStringLiteral("mb"), [](const ProgramRow& r) { return QVariant(r.marginBottom); }},
        {QStringLiteral("valign"), [](const ProgramRow& r) { return QVariant(r.valign); }},
        {QStringLiteral("threshold"), [](const ProgramRow& r) { return QVariant(r.threshold); }},
        {QStringLiteral("single"), [](const ProgramRow& r) { return QVariant(r.singleLine ? 1 : 0); }},
    };
    return get.value(param)(p);
}

void bindProgram(QSqlQuery& q, const ProgramRow& p, ProgramColumns set)
{
    for (const Column& c : columnsFor(set)) {
        const QString param = QString::fromLatin1(c.param);
        QVariant v = programValue(p, param);
        // An empty body is still a body: a null would break "NOT NULL".
        if (param == u"content" && p.content.isNull())
            v = QVariant(QByteArray(""));
        q.bindValue(u':' + param, v);
    }
}

} // namespace

QString LanguageColumn(int language)
{
    switch (language) {
    case 1:
        return QStringLiteral("简体");
    case 2:
        return QStringLiteral("繁体");
    case 3:
        return QStringLiteral("英文");
    default:
        return {};
    }
}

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
    }
    text = text.arg(file);
    if (!e.detail.isEmpty())
        text += QStringLiteral(" (") + e.detail + u')';
    return text;
}

// ---- opening

std::unique_ptr<ProjectStore> ProjectStore::Open(const QString& path, StoreError* error, const QLocale& locale)
{
    StoreError local;
    StoreError& err = error ? *error : local;
    err = StoreError{StoreError::None, path, {}};
    auto failWith = [&](StoreError::Kind kind, const QString& detail) -> std::unique_ptr<ProjectStore> {
        err.kind = kind;
        err.detail = detail;
        qCWarning(lcStore) << "cannot open" << path << detail;
        return nullptr;
    };

    // Every path to the same file, links included, is one store with one lock.
    const QString real = RealStorePath(path);
    const QFileInfo info(real);
    if (!QDir().mkpath(info.absolutePath()))
        return failWith(StoreError::CannotCreate, QStringLiteral("the folder cannot be created"));

    StoreLock::Result locked = StoreLock::Result::Failed;
    QString lockDetail;
    std::unique_ptr<StoreLock> lock = StoreLock::Acquire(real, &locked, &lockDetail);
    if (!lock)
        return failWith(locked == StoreLock::Result::Busy ? StoreError::Locked : StoreError::CannotOpen, lockDetail);

    bool fullCheck = false;
    if (info.exists()) {
        QString detail;
        const HeaderVerdict verdict = inspectHeader(real, &detail);
        if (verdict != HeaderVerdict::Ours)
            return failWith(StoreError::NotAStore, detail);
        switch (checkSize(real, &detail)) {
        case SizeVerdict::Short:
            return failWith(StoreError::Damaged, detail);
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

    std::unique_ptr<ProjectStore> store(new ProjectStore);
    store->m_path = path;
    store->m_connection = QStringLiteral("qv-store-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    store->m_lock = std::move(lock);
    QSqlDatabase db = openConnection(store->m_connection, real);
    if (!db.isOpen())
        return failWith(StoreError::CannotOpen, db.lastError().text());

    // A file with our header can still be truncated or overwritten in the middle. The quick check
    // misses damage that the full one finds; the full one runs whenever the store was not closed
    // cleanly by quorvex (a crash, a kill, another program) or its size is not what it says.
    QSqlQuery q(db);
    if (!fullCheck) {
        if (!q.exec(QStringLiteral("SELECT \"value\" FROM \"meta\" WHERE \"key\" = 'closed_cleanly'")))
            return failWith(StoreError::Damaged, q.lastError().text());
        fullCheck = !q.next() || q.value(0).toString() != u"1";
        q.finish();
    }
    if (!q.exec(fullCheck ? QStringLiteral("PRAGMA integrity_check") : QStringLiteral("PRAGMA quick_check")) ||
        !q.next() || q.value(0).toString() != u"ok")
        return failWith(StoreError::Damaged, q.lastError().isValid() ? q.lastError().text() : q.value(0).toString());
    q.finish();
    const int version = store->schemaVersion();
    if (version <= 0)
        return failWith(StoreError::Damaged, QStringLiteral("no schema version"));
    if (version > kSchemaVersion)
        return failWith(StoreError::NewerVersion, QStringLiteral("version %1").arg(version));
    // Until the clean close says otherwise, the next opener checks the whole file. A store that
    // cannot be written (a read-only medium) keeps its mark and is checked in full every time.
    store->m_markedOpen = store->setCleanMark(false);
    store->correctEffectNames();
    if (!q.exec(QStringLiteral("PRAGMA foreign_keys = OFF")))
        return failWith(StoreError::CannotOpen, q.lastError().text());
    return store;
}

void ProjectStore::correctEffectNames()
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

bool ProjectStore::setCleanMark(bool clean)
{
    QSqlQuery q;
    if (!prepare(q,
                 QStringLiteral("INSERT OR REPLACE INTO \"meta\" (\"key\", \"value\") VALUES ('closed_cleanly', :v)")))
        return false;
    q.bindValue(QStringLiteral(":v"), clean ? QStringLiteral("1") : QStringLiteral("0"));
    return exec(q);
}

ProjectStore::~ProjectStore()
{
    if (m_markedOpen)
        setCleanMark(true);
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

bool ProjectStore::prepare(QSqlQuery& q, const QString& sql)
{
    q = QSqlQuery(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        m_lastError = q.lastError().text();
        qCWarning(lcStore) << "prepare failed:" << m_lastError << sql;
        return false;
    }
    return true;
}

bool ProjectStore::exec(QSqlQuery& q)
{
    if (!q.exec()) {
        m_lastError = q.lastError().text();
        qCWarning(lcStore) << "statement failed:" << m_lastError << q.lastQuery();
        return false;
    }
    return true;
}

template <typename T> QList<T> ProjectStore::collect(QSqlQuery& q, T (*read)(const QSqlQuery&))
{
    QList<T> rows;
    if (!exec(q))
        return rows;
    while (q.next())
        rows.append(read(q));
    return rows;
}

int ProjectStore::schemaVersion()
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("SELECT \"value\" FROM \"meta\" WHERE \"key\" = 'schema_version'")) || !exec(q) ||
        !q.next())
        return 0;
    return q.value(0).toInt();
}

// ---- cards

QList<CardRow> ProjectStore::cards()
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("SELECT * FROM \"cards\" ORDER BY \"id\"")))
        return {};
    return collect(q, readCard);
}

std::optional<CardRow> ProjectStore::lastCard()
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("SELECT * FROM \"cards\" ORDER BY \"id\" DESC LIMIT 1")) || !exec(q) || !q.next())
        return std::nullopt;
    return readCard(q);
}

std::optional<CardRow> ProjectStore::cardById(int id)
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("SELECT * FROM \"cards\" WHERE \"id\" = :id")))
        return std::nullopt;
    q.bindValue(QStringLiteral(":id"), id);
    if (!exec(q) || !q.next())
        return std::nullopt;
    return readCard(q);
}

std::optional<CardRow> ProjectStore::cardByName(const QString& name)
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("SELECT * FROM \"cards\" WHERE \"card\" = :c")))
        return std::nullopt;
    q.bindValue(QStringLiteral(":c"), text(name));
    if (!exec(q) || !q.next())
        return std::nullopt;
    return readCard(q);
}

std::optional<bool> ProjectStore::cardNameExists(const QString& name)
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("SELECT \"id\" FROM \"cards\" WHERE \"card\" = :c")))
        return std::nullopt;
    q.bindValue(QStringLiteral(":c"), text(name));
    if (!exec(q))
        return std::nullopt;
    return q.next();
}

std::optional<CardGeometry> ProjectStore::cardGeometry(int id)
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("SELECT \"width\", \"height\", \"color\" FROM \"cards\" WHERE \"id\" = :g")))
        return std::nullopt;
    q.bindValue(QStringLiteral(":g"), id);
    if (!exec(q) || !q.next())
        return std::nullopt;
    return CardGeometry{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt()};
}

int ProjectStore::cardCount()
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("SELECT COUNT(*) FROM \"cards\"")) || !exec(q) || !q.next())
        return -1;
    return q.value(0).toInt();
}

int ProjectStore::addCard(const NewCard& c)
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("INSERT INTO \"cards\"(\"card\", \"width\", \"height\", \"oe\", \"color\", "
                                   "\"showtime\", \"waittime\", \"addr\", \"turnover\", \"use138\") "
                                   "VALUES(:ca, :w, :h, :o, :c, :s, :wt, :a, :trv, :u138)")))
        return -1;
    q.bindValue(QStringLiteral(":ca"), text(c.card));
    q.bindValue(QStringLiteral(":w"), c.width);
    q.bindValue(QStringLiteral(":h"), c.height);
    q.bindValue(QStringLiteral(":o"), c.oe);
    q.bindValue(QStringLiteral(":c"), c.color);
    q.bindValue(QStringLiteral(":s"), c.showtime ? 1 : 0);
    q.bindValue(QStringLiteral(":wt"), 0);
    q.bindValue(QStringLiteral(":a"), c.addr);
    q.bindValue(QStringLiteral(":trv"), c.turnover ? 1 : 0);
    q.bindValue(QStringLiteral(":u138"), 1);
    if (!exec(q))
        return -1;
    return q.lastInsertId().toInt();
}

bool ProjectStore::renameCard(int id, const QString& name)
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("UPDATE \"cards\" SET \"card\" = :na WHERE \"id\" = :mid")))
        return false;
    q.bindValue(QStringLiteral(":na"), text(name));
    q.bindValue(QStringLiteral(":mid"), id);
    return exec(q);
}

bool ProjectStore::updateScreenParams(int id, const ScreenParams& p)
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("UPDATE \"cards\" SET \"ctype\" = :ctp, \"width\" = :wit, \"height\" = :hit, "
                                   "\"oe\" = :oes, \"color\" = :cl, \"scanmode\" = :smd, \"mirror\" = :mir, "
                                   "\"turnover\" = :trv, \"dspeed\" = :dsp, \"dtime\" = :dtm, \"lspeed\" = :lsp, "
                                   "\"bdspeed1\" = :bdsp1, \"bdspeed2\" = :bdsp2, \"use138\" = :us1 "
                                   "WHERE \"id\" = :cardid")))
        return false;
    q.bindValue(QStringLiteral(":ctp"), p.ctype);
    q.bindValue(QStringLiteral(":wit"), p.width);
    q.bindValue(QStringLiteral(":hit"), p.height);
    q.bindValue(QStringLiteral(":oes"), p.oe);
    q.bindValue(QStringLiteral(":cl"), p.color);
    q.bindValue(QStringLiteral(":smd"), p.scanmode);
    q.bindValue(QStringLiteral(":mir"), p.mirror ? 1 : 0);
    q.bindValue(QStringLiteral(":trv"), p.turnover ? 1 : 0);
    q.bindValue(QStringLiteral(":dsp"), p.dspeed);
    q.bindValue(QStringLiteral(":dtm"), p.dtime);
    q.bindValue(QStringLiteral(":lsp"), p.lspeed);
    q.bindValue(QStringLiteral(":bdsp1"), p.bdspeed1);
    q.bindValue(QStringLiteral(":bdsp2"), p.bdspeed2);
    q.bindValue(QStringLiteral(":us1"), p.use138 ? 1 : 0);
    q.bindValue(QStringLiteral(":cardid"), id);
    return exec(q);
}

bool ProjectStore::updatePowerSchedule(int id, const PowerSchedule& s)
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("UPDATE \"cards\" SET \"关机模式\" = :gjms, \"第一组使能\" = :ysn, "
                                   "\"第一组开机\" = :ykj, \"第一组关机\" = :ygj, \"第二组使能\" = :esn, "
                                   "\"第二组开机\" = :ekj, \"第二组关机\" = :egj WHERE \"id\" = :cardid")))
        return false;
    q.bindValue(QStringLiteral(":gjms"), s.mode);
    q.bindValue(QStringLiteral(":ysn"), s.firstEnabled ? 1 : 0);
    q.bindValue(QStringLiteral(":ykj"), text(s.firstOn));
    q.bindValue(QStringLiteral(":ygj"), text(s.firstOff));
    q.bindValue(QStringLiteral(":esn"), s.secondEnabled ? 1 : 0);
    q.bindValue(QStringLiteral(":ekj"), text(s.secondOn));
    q.bindValue(QStringLiteral(":egj"), text(s.secondOff));
    q.bindValue(QStringLiteral(":cardid"), id);
    return exec(q);
}

bool ProjectStore::deleteCard(int id)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.transaction()) {
        m_lastError = db.lastError().text();
        return false;
    }
    bool ok = false;
    {
        QSqlQuery q;
        ok = prepare(q, QStringLiteral("DELETE FROM \"cards\" WHERE \"id\" = :aid"));
        q.bindValue(QStringLiteral(":aid"), id);
        ok = ok && exec(q);
        QSqlQuery p;
        ok = ok && prepare(p, QStringLiteral("DELETE FROM \"items\" WHERE \"card\" = :aid"));
        p.bindValue(QStringLiteral(":aid"), id);
        ok = ok && exec(p);
    }
    if (ok && db.commit())
        return true;
    if (ok)
        m_lastError = db.lastError().text();
    db.rollback();
    return false;
}

// ---- programs

QList<ProgramBrief> ProjectStore::programsForTree(int cardId)
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("SELECT \"id\", \"name\", \"frame\", \"item\", \"filetype\" FROM \"items\" "
                                   "WHERE \"card\" = :g ORDER BY \"item\"")))
        return {};
    q.bindValue(QStringLiteral(":g"), cardId);
    return collect(q, readBrief);
}

QList<ProgramRow> ProjectStore::programsOfCard(int cardId)
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("SELECT * FROM \"items\" WHERE \"card\" = :cid ORDER BY \"item\"")))
        return {};
    q.bindValue(QStringLiteral(":cid"), cardId);
    return collect(q, readProgram);
}

std::optional<ProgramRow> ProjectStore::program(int id)
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("SELECT * FROM \"items\" WHERE \"id\" = :g")))
        return std::nullopt;
    q.bindValue(QStringLiteral(":g"), id);
    if (!exec(q) || !q.next())
        return std::nullopt;
    return readProgram(q);
}

int ProjectStore::programType(int id)
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("SELECT \"type\", \"id\" FROM \"items\" WHERE \"id\" = :g")))
        return 0;
    q.bindValue(QStringLiteral(":g"), id);
    if (!exec(q) || !q.next())
        return 0;
    return q.value(0).toInt();
}

QList<SlotEntry> ProjectStore::slotTable(int cardId, int excludeId)
{
    QSqlQuery q;
    if (excludeId < 0) {
        if (!prepare(q, QStringLiteral("SELECT \"item\", \"frame\" FROM \"items\" WHERE \"card\" = :cardid "
                                       "ORDER BY \"item\"")))
            return {};
    } else {
        if (!prepare(q, QStringLiteral("SELECT \"item\", \"frame\" FROM \"items\" WHERE \"card\" = :cardid "
                                       "AND \"id\" <> :iid ORDER BY \"item\"")))
            return {};
        q.bindValue(QStringLiteral(":iid"), excludeId);
    }
    q.bindValue(QStringLiteral(":cardid"), cardId);
    return collect(q, readSlot);
}

int ProjectStore::newProgramSlot(int cardId, int pages)
{
    const QList<SlotEntry> table = slotTable(cardId);
    return table.isEmpty() ? 0 : AllocateSlot(table, int(table.size()), pages);
}

QList<SlotEntry> ProjectStore::slotsAfter(int cardId, int slot)
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("SELECT \"item\", \"frame\" FROM \"items\" WHERE \"card\" = :cardid "
                                   "AND \"item\" > :itgt ORDER BY \"item\"")))
        return {};
    q.bindValue(QStringLiteral(":cardid"), cardId);
    q.bindValue(QStringLiteral(":itgt"), slot);
    return collect(q, readSlot);
}

QList<ProgramBrief> ProjectStore::programsAtSlot(int cardId, int slot)
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("SELECT \"id\", '' AS \"name\", \"frame\", \"item\", \"filetype\" FROM \"items\" "
                                   "WHERE \"card\" = :cardid AND \"item\" = :itgt ORDER BY \"item\"")))
        return {};
    q.bindValue(QStringLiteral(":cardid"), cardId);
    q.bindValue(QStringLiteral(":itgt"), slot);
    return collect(q, readBrief);
}

QList<SlotEntry> ProjectStore::slotsBefore(int cardId, int slot, int skip)
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("SELECT \"item\", \"frame\" FROM \"items\" WHERE \"card\" = :cardid "
                                   "AND \"item\" < :itgt AND \"item\" <> :nit ORDER BY \"item\"")))
        return {};
    q.bindValue(QStringLiteral(":cardid"), cardId);
    q.bindValue(QStringLiteral(":itgt"), slot);
    q.bindValue(QStringLiteral(":nit"), skip);
    return collect(q, readSlot);
}

QList<SlotEntry> ProjectStore::slotsAfterExcept(int cardId, int slot, int skip)
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("SELECT \"item\", \"frame\" FROM \"items\" WHERE \"card\" = :cardid "
                                   "AND \"item\" > :itgt AND \"item\" <> :nit ORDER BY \"item\"")))
        return {};
    q.bindValue(QStringLiteral(":cardid"), cardId);
    q.bindValue(QStringLiteral(":itgt"), slot);
    q.bindValue(QStringLiteral(":nit"), skip);
    return collect(q, readSlot);
}

bool ProjectStore::setProgramSlot(int id, int slot)
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("UPDATE \"items\" SET \"item\" = :itto WHERE \"id\" = :aim")))
        return false;
    q.bindValue(QStringLiteral(":itto"), slot);
    q.bindValue(QStringLiteral(":aim"), id);
    return exec(q);
}

bool ProjectStore::setProgramFrames(int id, int frames)
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("UPDATE \"items\" SET \"frame\" = :fr WHERE \"id\" = :g")))
        return false;
    q.bindValue(QStringLiteral(":fr"), frames);
    q.bindValue(QStringLiteral(":g"), id);
    return exec(q);
}

int ProjectStore::insertProgram(const ProgramRow& row, ProgramColumns set)
{
    QStringList columns, params;
    for (const Column& c : columnsFor(set)) {
        columns.append(u'"' + QString::fromUtf8(c.column) + u'"');
        params.append(u':' + QString::fromLatin1(c.param));
    }
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("INSERT INTO \"items\"(") + columns.join(QStringLiteral(", ")) +
                        QStringLiteral(") VALUES(") + params.join(QStringLiteral(", ")) + u')'))
        return -1;
    bindProgram(q, row, set);
    if (!exec(q))
        return -1;
    return q.lastInsertId().toInt();
}

bool ProjectStore::updateProgram(const ProgramRow& row, ProgramColumns set)
{
    QStringList assignments;
    for (const Column& c : columnsFor(set))
        assignments.append(u'"' + QString::fromUtf8(c.column) + QStringLiteral("\" = :") +
                           QString::fromLatin1(c.param));
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("UPDATE \"items\" SET ") + assignments.join(QStringLiteral(", ")) +
                        QStringLiteral(" WHERE \"id\" = :ids")))
        return false;
    bindProgram(q, row, set);
    q.bindValue(QStringLiteral(":ids"), row.id);
    return exec(q);
}

bool ProjectStore::renameProgram(int id, const QString& name)
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("UPDATE \"items\" SET \"name\" = :na WHERE \"id\" = :mid")))
        return false;
    q.bindValue(QStringLiteral(":na"), text(name));
    q.bindValue(QStringLiteral(":mid"), id);
    return exec(q);
}

bool ProjectStore::deleteProgram(int id)
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("DELETE FROM \"items\" WHERE \"id\" = :mid")))
        return false;
    q.bindValue(QStringLiteral(":mid"), id);
    return exec(q);
}

// ---- groups

int ProjectStore::addGroup(int cardId, const QString& name)
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("INSERT INTO \"gp\"(\"cardno\", \"name\") VALUES(:ca, :a)")))
        return -1;
    q.bindValue(QStringLiteral(":ca"), cardId);
    q.bindValue(QStringLiteral(":a"), text(name));
    if (!exec(q))
        return -1;
    return q.lastInsertId().toInt();
}

std::optional<bool> ProjectStore::groupNameExists(int cardId, const QString& name)
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("SELECT \"id\" FROM \"gp\" WHERE \"name\" = :c AND \"cardno\" = :a")))
        return std::nullopt;
    q.bindValue(QStringLiteral(":c"), text(name));
    q.bindValue(QStringLiteral(":a"), cardId);
    if (!exec(q))
        return std::nullopt;
    return q.next();
}

bool ProjectStore::renameGroup(int id, const QString& name)
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("UPDATE \"gp\" SET \"name\" = :na WHERE \"id\" = :mid")))
        return false;
    q.bindValue(QStringLiteral(":na"), text(name));
    q.bindValue(QStringLiteral(":mid"), id);
    return exec(q);
}

QList<GroupRow> ProjectStore::groups(int cardId)
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("SELECT \"id\", \"cardno\", \"name\" FROM \"gp\" WHERE \"cardno\" = :a "
                                   "ORDER BY \"id\"")))
        return {};
    q.bindValue(QStringLiteral(":a"), cardId);
    return collect(
        q, +[](const QSqlQuery& r) {
            return GroupRow{r.value(0).toInt(), r.value(1).toInt(), r.value(2).toString()};
        });
}

// ---- catalogues and settings

QList<EffectRow> ProjectStore::effects(const QString& category, int language)
{
    const QString column = LanguageColumn(language);
    if (column.isEmpty())
        return {};
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("SELECT \"序号\", \"排序\", \"") + column +
                        QStringLiteral("\" FROM \"方式\" WHERE \"属性\" = :sss ORDER BY \"排序\"")))
        return {};
    q.bindValue(QStringLiteral(":sss"), category);
    return collect(
        q, +[](const QSqlQuery& r) {
            return EffectRow{r.value(0).toString(), r.value(1).toInt(), r.value(2).toString()};
        });
}

std::optional<QVariant> ProjectStore::setting(const QString& name)
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("SELECT \"值\" FROM \"设置\" WHERE \"名称\" = :mc")))
        return std::nullopt;
    q.bindValue(QStringLiteral(":mc"), text(name));
    if (!exec(q) || !q.next())
        return std::nullopt;
    return q.value(0);
}

bool ProjectStore::setSetting(const QString& name, const QVariant& value)
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("UPDATE \"设置\" SET \"值\" = :yy WHERE \"名称\" = :mc")))
        return false;
    q.bindValue(QStringLiteral(":yy"), value);
    q.bindValue(QStringLiteral(":mc"), text(name));
    return exec(q);
}

int ProjectStore::language()
{
    const auto v = setting(QStringLiteral("语言"));
    if (!v)
        return 0;
    bool ok = false;
    const int n = v->toInt(&ok);
    return ok ? n : 0;
}

bool ProjectStore::setLanguage(int language)
{
    return setSetting(QStringLiteral("语言"), language);
}

CommSettings ProjectStore::commSettings()
{
    QSqlQuery q;
    CommSettings s;
    if (!prepare(q, QStringLiteral("SELECT \"端口\", \"速率\", \"设备\" FROM \"通信\"")) || !exec(q) || !q.next())
        return s;
    s.port = q.value(0).toInt();
    s.rateCode = q.value(1).toInt();
    s.device = q.value(2).toString();
    return s;
}

bool ProjectStore::setCommSettings(const CommSettings& s)
{
    QSqlQuery q;
    if (!prepare(q, QStringLiteral("UPDATE \"通信\" SET \"端口\" = :cmm, \"速率\" = :bdr, \"设备\" = :dev")))
        return false;
    q.bindValue(QStringLiteral(":cmm"), s.port);
    q.bindValue(QStringLiteral(":bdr"), s.rateCode);
    q.bindValue(QStringLiteral(":dev"), text(s.device));
    return exec(q);
}

QStringList ProjectStore::texts(const QString& window, int language, bool ordered)
{
    const QString column = LanguageColumn(language);
    QStringList out;
    if (column.isEmpty())
        return out;
    QSqlQuery q;
    QString sql = QStringLiteral("SELECT \"") + column + QStringLiteral("\" FROM \"语言\" WHERE \"窗口\" = :window");
    if (ordered)
        sql += QStringLiteral(" ORDER BY \"ID\"");
    if (!prepare(q, sql))
        return out;
    q.bindValue(QStringLiteral(":window"), window);
    if (!exec(q))
        return out;
    while (q.next())
        out.append(q.value(0).toString());
    return out;
}

bool ProjectStore::compact()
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
    return replaced;
}

} // namespace qv
