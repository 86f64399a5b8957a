#include "storerows.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace qv::storerows {

// Qt binds a null QString as SQL NULL; an empty name or time is still text.
QVariant text(const QString& s)
{
    return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
}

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

static QVariant programValue(const ProgramRow& p, const QString& param)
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

} // namespace qv::storerows
