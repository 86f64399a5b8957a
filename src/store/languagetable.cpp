#include "languagetable.h"

#include <QRegularExpression>

#include <algorithm>

namespace qv {

QString MainTextWindow()
{
    return QStringLiteral("主窗口");
}

namespace {

// Columns a character takes on screen: two for the wide characters of Chinese, Japanese and Korean
// (ideographs, kana, hangul, full-width forms and punctuation), one for the rest.
int columnsOf(char32_t c)
{
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
                      (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                      (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
    return wide ? 2 : 1;
}

int columnsOfText(const QString& text)
{
    int columns = 0;
    for (const char32_t c : text.toUcs4())
        columns += columnsOf(c);
    return columns;
}

// The start of one line of text that fits in `columns`, never half a character; inside a word of a
// spaced script it ends before the word when that keeps most of the room. `*rest` gets what is left
// (it may be the very string passed in).
QString fitting(QString line, int columns, QString* rest)
{
    int used = 0;
    for (qsizetype at = 0; at < line.size();) {
        const char32_t c = line.at(at).isHighSurrogate() && at + 1 < line.size()
                               ? QChar::surrogateToUcs4(line.at(at), line.at(at + 1))
                               : line.at(at).unicode();
        used += columnsOf(c);
        if (used > columns) {
            qsizetype end = at;
            const qsizetype space = at > 0 ? line.lastIndexOf(u' ', at - 1) : -1;
            if (columnsOf(c) == 1 && !line.at(at).isSpace() && space > 0 && space * 2 >= at)
                end = space;
            *rest = line.mid(end).trimmed();
            return line.left(end).trimmed();
        }
        at += c > 0xFFFF ? 2 : 1;
    }
    rest->clear();
    return line;
}

QString programCaption(const QString& name, int item, int frame, const QString& framesWord, const QString& text,
                       int columns)
{
    QString caption = name + u'[' + QString::number(item) + u']' + QString::number(frame) + framesWord;
    const QString excerpt = CaptionExcerpt(text, columns);
    if (!excerpt.isEmpty())
        caption += QStringLiteral(" — ") + excerpt;
    return caption;
}

} // namespace

QString CaptionExcerpt(const QString& text, int columns)
{
    // One line: a caption has no room for the text's own line breaks. (Full-width spaces count as
    // blanks too.)
    QString rest;
    const QString start = fitting(text.simplified(), columns, &rest);
    return rest.isEmpty() ? start : start + QChar(0x2026);
}

QString ProgramNodeCaption(const QString& name, int item, int frame, const QString& framesWord, const QString& text)
{
    return programCaption(name, item, frame, framesWord, text, kCaptionTextColumns);
}

QString ProgramNodeToolTip(const QString& name, int item, int frame, const QString& framesWord, const QString& text)
{
    QStringList lines{ProgramNodeCaption(name, item, frame, framesWord)};
    // The text keeps its own lines; a long one is wrapped, and the whole is cut at the budget.
    int budget = kToolTipTextColumns;
    static const QRegularExpression lineEnd(QStringLiteral("\\r\\n|\\r|\\n"));
    for (const QString& raw : text.split(lineEnd)) {
        QString rest = raw.simplified();
        while (!rest.isEmpty() && budget > 0) {
            const QString line = fitting(rest, std::min(kToolTipLineColumns, budget), &rest);
            if (line.isEmpty())
                budget = 0; // not even one more character fits
            else
                lines << line;
            budget -= columnsOfText(line);
        }
        if (!rest.isEmpty() && budget <= 0) {
            lines.last() += QChar(0x2026);
            break;
        }
    }
    // Preformatted: the lines stay as they are, neither joined nor wrapped again.
    return QStringLiteral("<p style=\"white-space:pre\">") +
           lines.join(u'\n').toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")) + QStringLiteral("</p>");
}

QString PageNodeCaption(int k, int item, const QString& ordinalWord, const QString& pageWord)
{
    return ordinalWord + QString::number(k + 1) + pageWord + u'(' + QString::number(item + k) + u')';
}

} // namespace qv
