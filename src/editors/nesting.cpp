/*
 * Measures how deeply tables nest in a QTextDocument and how deeply elements nest in raw HTML, for
 * the limits imports and loads check. TableNesting recurses through child frames and counts only
 * tables. HtmlNesting scans tags with a stack of open element names. It skips comments and void or
 * self-closed elements, pops to the matching name on a closing tag, and closes implicitly ended
 * elements by the openEnded rules. It stops early once the depth passes stopAbove.
 */
#include "nesting.h"

#include "store/uitext.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

namespace qv {

namespace {

// Depth counts tables only: a table inside a table's cell gives 2, while plain frames add nothing
// but pass on the tables inside them.
int tablesBelow(const QTextFrame* frame)
{
    int deepest = 0;
    for (const QTextFrame* child : frame->childFrames())
        deepest = std::max(deepest, tablesBelow(child) + (qobject_cast<const QTextTable*>(child) ? 1 : 0));
    return deepest;
}

// Elements that never hold others.
const QSet<QString>& voidElements()
{
    static const QSet<QString> names = {
        QStringLiteral("area"),  QStringLiteral("base"),   QStringLiteral("basefont"), QStringLiteral("br"),
        QStringLiteral("col"),   QStringLiteral("embed"),  QStringLiteral("frame"),    QStringLiteral("hr"),
        QStringLiteral("img"),   QStringLiteral("input"),  QStringLiteral("link"),     QStringLiteral("meta"),
        QStringLiteral("param"), QStringLiteral("source"), QStringLiteral("track"),    QStringLiteral("wbr")};
    return names;
}

// Elements a page may leave open: the next one of the same kind closes them, unless an element
// named in `stops` lies between (a paragraph inside a table cell does not close one outside).
struct OpenEnded
{
    QStringList kinds;
    QStringList stops;
};

// The pointer points into a static table and stays valid for the program's life; names without a
// rule give null.
const OpenEnded* openEnded(const QString& name)
{
    static const QStringList cells = {QStringLiteral("td"), QStringLiteral("th")};
    static const QStringList terms = {QStringLiteral("dt"), QStringLiteral("dd")};
    static const QHash<QString, OpenEnded> rules = {
        {QStringLiteral("p"),
         {{QStringLiteral("p")},
          {QStringLiteral("table"), QStringLiteral("td"), QStringLiteral("th"), QStringLiteral("ul"),
           QStringLiteral("ol"), QStringLiteral("dl"), QStringLiteral("li"), QStringLiteral("div"),
           QStringLiteral("blockquote"), QStringLiteral("body")}}},
        {QStringLiteral("li"),
         {{QStringLiteral("li")},
          {QStringLiteral("ul"), QStringLiteral("ol"), QStringLiteral("table"), QStringLiteral("td"),
           QStringLiteral("th")}}},
        {QStringLiteral("dt"), {terms, {QStringLiteral("dl"), QStringLiteral("table")}}},
        {QStringLiteral("dd"), {terms, {QStringLiteral("dl"), QStringLiteral("table")}}},
        {QStringLiteral("tr"), {{QStringLiteral("tr")}, {QStringLiteral("table")}}},
        {QStringLiteral("td"), {cells, {QStringLiteral("tr"), QStringLiteral("table")}}},
        {QStringLiteral("th"), {cells, {QStringLiteral("tr"), QStringLiteral("table")}}},
        {QStringLiteral("option"), {{QStringLiteral("option")}, {QStringLiteral("select")}}},
    };
    const auto it = rules.constFind(name);
    return it == rules.cend() ? nullptr : &*it;
}

} // namespace

int TableNesting(const QTextDocument& document)
{
    return tablesBelow(document.rootFrame());
}

int HtmlNesting(QStringView html, int stopAbove)
{
    QStringList open;
    int deepest = 0;
    const qsizetype n = html.size();
    qsizetype i = 0;
    while ((i = html.indexOf(u'<', i)) >= 0) {
        // A comment is skipped whole; one never closed ends the scan with the depth so far.
        if (html.mid(i).startsWith(u"<!--")) {
            i = html.indexOf(u"-->", i + 4);
            if (i < 0)
                break;
            i += 3;
            continue;
        }
        const bool closing = i + 1 < n && html[i + 1] == u'/';
        const qsizetype start = i + (closing ? 2 : 1);
        qsizetype end = start;
        while (end < n && (html[end].isLetterOrNumber()))
            ++end;
        // Skips a '<' that is not followed by a letter, such as "a < b", "<!DOCTYPE" or "<?xml",
        // by moving on one character.
        if (end == start || !html[start].isLetter()) {
            ++i; // a '<' in the text, a declaration or a processing instruction
            continue;
        }
        const QString name = html.mid(start, end - start).toString().toLower();
        const qsizetype close = html.indexOf(u'>', end);
        if (close < 0)
            break;
        const bool selfClosing = html[close - 1] == u'/';
        i = close + 1;
        if (closing) {
            // A closing tag pops its most recent match and every element opened after it; a
            // closing tag with nothing open to match is ignored.
            const qsizetype at = open.lastIndexOf(name);
            if (at >= 0)
                open.resize(at);
            continue;
        }
        if (selfClosing || voidElements().contains(name))
            continue;
        if (const OpenEnded* rule = openEnded(name)) {
            // Walks down from the innermost open element until a stop. For example, with open
            // [body, p, b] and a new <p>, "b" is skipped and "p" matches, leaving [body], and the
            // new p makes [body, p]. With [p, table, td], the stop "td" is met first and nothing
            // closes.
            for (qsizetype k = open.size() - 1; k >= 0 && !rule->stops.contains(open[k]); --k) {
                if (rule->kinds.contains(open[k])) {
                    open.resize(k);
                    break;
                }
            }
        }
        open.append(name);
        deepest = std::max(deepest, int(open.size()));
        // Stopping early returns the first depth above stopAbove, not necessarily the page's
        // deepest.
        if (deepest > stopAbove)
            break;
    }
    return deepest;
}

QString TablesTooDeepText(int language)
{
    return UiText("document.tablesTooDeep", language)
        .arg(kMaxTableNesting);
}

} // namespace qv
