/*
 * Converts between the store's SQL rows and its row structs. Card and program rows are read by
 * column name, with positions worked out once per query and reused for its later rows; brief and
 * slot rows are read by position. A program is bound in the other direction: columnsFor gives the
 * column and parameter pairs each editor's save writes, and bindProgram looks each parameter up in
 * programValue's table of getters. Every read helper expects the query to stand on a row already.
 */
#include "storerows.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <array>

namespace qv::storerows {

// Qt binds a null QString as SQL NULL; an empty name or time is still text.
QVariant text(const QString& s)
{
    // A null string becomes an empty string so it binds as '' and not NULL; any other string,
    // including a non-null empty one, is passed on unchanged.
    return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
}

namespace {

// Where each named column stands in the rows of a query. Worked out at the query's first row and
// kept for its others: asking the record for every value of every row (a list of fields made per
// row, searched by name) cost more than the rows themselves on a project of ten thousand cards.
// Every query read this way selects all columns of one table, so the positions are the table's.
template <size_t N> class ColumnPositions
{
public:
    // Only the pointers are kept, so the names must outlive this object; both callers pass static
    // constexpr arrays.
    explicit ColumnPositions(const std::array<const char*, N>& names) : m_names(names) {}
    const std::array<int, N>& of(const QSqlQuery& q)
    {
        // One cache serves every query a reader sees on its thread, so positions are worked out
        // again at each query's first row (at() is 0). They are also worked out when at() is
        // negative and when nothing is known yet. For example, query A is resolved at its row 0
        // and reused for rows 1 to 9, and query B is resolved again at its own row 0, even if its
        // columns stand in another order.
        if (q.at() <= 0 || !m_known) {
            const QSqlRecord r = q.record();
            for (size_t k = 0; k < N; ++k)
                m_positions[k] = r.indexOf(QString::fromUtf8(m_names[k]));
            m_known = true;
        }
        return m_positions;
    }

private:
    std::array<const char*, N> m_names;
    // Zero until of() first fills it.
    std::array<int, N> m_positions{};
    bool m_known = false;
};

} // namespace

CardRow readCard(const QSqlQuery& q)
{
    // The order is the order of the reads below: each read takes the next position, so a name
    // added or moved here must be matched by a read at the same place. There are 26 names and 26
    // reads.
    static constexpr std::array<const char*, 26> names{
        "id",       "card",       "width",      "height",     "oe",         "color",      "showtime",
        "waittime", "addr",       "turnover",   "use138",     "ctype",      "scanmode",   "mirror",
        "dspeed",   "dtime",      "lspeed",     "bdspeed1",   "bdspeed2",   "关机模式",   "第一组使能",
        "第一组开机", "第一组关机", "第二组使能", "第二组开机", "第二组关机"};
    // thread_local gives each thread its own cache, so queries running on two threads never
    // overwrite each other's positions.
    thread_local ColumnPositions<names.size()> columns(names);
    const std::array<int, names.size()>& at = columns.of(q);
    size_t k = 0;
    // Each helper reads the column at position k and then advances k, so the assignments below
    // must keep the names' order. b treats any nonzero integer as true.
    auto i = [&] { return q.value(at[k++]).toInt(); };
    auto b = [&] { return q.value(at[k++]).toInt() != 0; };
    auto s = [&] { return q.value(at[k++]).toString(); };
    CardRow c;
    c.id = i();
    c.name = s();
    c.width = i();
    c.height = i();
    c.oe = i();
    c.color = i();
    c.showtime = b();
    c.waittime = i();
    c.address = i();
    c.turnover = b();
    c.use138 = b();
    // The column is named ctype; the field takes the same place in the order.
    c.controllerModel = i();
    c.scanmode = i();
    c.mirror = b();
    c.displaySpeedLevel = i();
    c.stayTimeLevel = i();
    c.exitSpeedLevel = i();
    c.rotatingBorderSpeed = i();
    c.lineBorderSpeed = i();
    c.powerMode = i();
    c.firstEnabled = b();
    c.firstOn = s();
    c.firstOff = s();
    c.secondEnabled = b();
    c.secondOn = s();
    c.secondOff = s();
    return c;
}

ProgramRow readProgram(const QSqlQuery& q)
{
    // Same scheme as the card reader: 26 names, read in exactly this order by the assignments
    // below.
    static constexpr std::array<const char*, 26> names{
        "id",     "name",     "card",     "item",   "frame",  "type",     "filetype", "color",  "dmode",
        "fmode",  "smode",    "边框",     "两边装饰", "字体",   "pagestop", "speed",    "laststop", "repeat",
        "content", "左边距",  "右边距",   "上边距", "下边距", "上下对齐", "域值",     "单行处理"};
    thread_local ColumnPositions<names.size()> columns(names);
    const std::array<int, names.size()>& at = columns.of(q);
    size_t k = 0;
    auto i = [&] { return q.value(at[k++]).toInt(); };
    ProgramRow p;
    p.id = i();
    p.name = q.value(at[k++]).toString();
    p.cardId = i();
    p.item = i();
    p.frame = i();
    p.type = i();
    p.filetype = i();
    p.color = i();
    p.entryEffect = i();
    p.exitEffect = i();
    p.stayMode = i();
    p.border = i();
    p.sides = i();
    p.font = i();
    p.pageStay = i();
    p.speed = i();
    p.lastPageStay = i();
    p.repeat = i();
    // The body is read as bytes, not as text.
    p.content = q.value(at[k++]).toByteArray();
    p.marginLeft = i();
    p.marginRight = i();
    p.marginTop = i();
    p.marginBottom = i();
    p.valign = i();
    p.threshold = i();
    // Stored as an integer; any nonzero value counts as single-line.
    p.singleLine = i() != 0;
    return p;
}

ProgramBrief readBrief(const QSqlQuery& q)
{
    // Positional: the query must select the five values in the order of ProgramBrief's fields.
    return ProgramBrief{q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt(), q.value(3).toInt(),
                        q.value(4).toInt()};
}

SlotEntry readSlot(const QSqlQuery& q)
{
    // Positional: the query selects exactly the two values, in SlotEntry's order.
    return SlotEntry{q.value(0).toInt(), q.value(1).toInt()};
}

// Each pair names a table column and the parameter it is bound as; the two differ for some
// columns, such as repeat bound as rpt. The sets differ: text has font but no margins, rich has
// margins, alignment, threshold and single-line but no font, and image leaves out color, border,
// sides, font and margins.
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
    // An image program is one page: its slot run (frame), the threshold its page is converted with
    // and the picture's fitting (kept in 上下对齐) go with it, so that the slot model holds and the
    // card shows the page the editor previewed.
    static const QList<Column> image = {{"name", "name"},         {"card", "card"},     {"item", "item"},
                                        {"type", "type"},         {"dmode", "dmode"},   {"fmode", "fmode"},
                                        {"pagestop", "pagestop"}, {"speed", "speed"},   {"laststop", "laststop"},
                                        {"content", "content"},   {"repeat", "rpt"},    {"filetype", "filetype"},
                                        {"frame", "frame"},       {"域值", "threshold"}, {"上下对齐", "valign"}};
    // Image, and any value outside the enum, gets the image set.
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

// Maps a parameter name to a getter for that field, built once. Every parameter named by the three
// sets has an entry here, so a parameter added to a set needs one too.
static QVariant programValue(const ProgramRow& p, const QString& param)
{
    static const QHash<QString, QVariant (*)(const ProgramRow&)> get = {
        {QStringLiteral("name"), [](const ProgramRow& r) { return text(r.name); }},
        {QStringLiteral("card"), [](const ProgramRow& r) { return QVariant(r.cardId); }},
        {QStringLiteral("item"), [](const ProgramRow& r) { return QVariant(r.item); }},
        {QStringLiteral("type"), [](const ProgramRow& r) { return QVariant(r.type); }},
        {QStringLiteral("color"), [](const ProgramRow& r) { return QVariant(r.color); }},
        {QStringLiteral("dmode"), [](const ProgramRow& r) { return QVariant(r.entryEffect); }},
        {QStringLiteral("fmode"), [](const ProgramRow& r) { return QVariant(r.exitEffect); }},
        {QStringLiteral("smode"), [](const ProgramRow& r) { return QVariant(r.stayMode); }},
        {QStringLiteral("pagestop"), [](const ProgramRow& r) { return QVariant(r.pageStay); }},
        {QStringLiteral("speed"), [](const ProgramRow& r) { return QVariant(r.speed); }},
        {QStringLiteral("laststop"), [](const ProgramRow& r) { return QVariant(r.lastPageStay); }},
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

// The statement must hold a named placeholder for every parameter of the set, because each one is
// bound as ':' followed by its name.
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

} // namespace qv::storerows
