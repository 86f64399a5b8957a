/*
 * Adds a keyboard mnemonic to a label or strips it off again. Text that already marks a key is
 * left alone; text without CJK characters gets the key's letter marked in place; anything else
 * gets a bracketed upper-case key before any trailing ellipsis.
 */
#include "mnemonics.h"

#include <QRegularExpression>

namespace qv {

namespace {

// A lone '&' before any other character marks a key; a '&' in the last position marks nothing.
bool hasMnemonic(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != u'&')
            continue;
        if (text.at(i + 1) != u'&')
            return true;
        ++i; // "&&" is a plain '&'
    }
    return false;
}

bool isLatinText(const QString& text)
{
    // Chinese, Japanese and Korean text starts at U+2E80; everything below reads left to right in
    // letters that can carry the mark themselves.
    return std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x2E80; });
}

} // namespace

QString WithMnemonic(const QString& text, QChar key)
{
    if (text.isEmpty() || hasMnemonic(text))
        return text;
    if (isLatinText(text)) {
        qsizetype anywhere = -1;
        // A match after a non-letter returns at once; otherwise the first match is kept, so "Exit"
        // with 'x' gives "E&xit".
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text.at(i).toLower() != key.toLower())
                continue;
            if (i == 0 || !text.at(i - 1).isLetterOrNumber())
                return text.left(i) + u'&' + text.mid(i);
            if (anywhere < 0)
                anywhere = i;
        }
        if (anywhere >= 0)
            return text.left(anywhere) + u'&' + text.mid(anywhere);
    }
    // Reached for CJK text and for Latin text lacking the letter: "关于..." with 'a' becomes
    // "关于(&A)...".
    QString body = text;
    QString ellipsis;
    for (const QString& tail : {QStringLiteral("..."), QStringLiteral("…")}) {
        if (body.endsWith(tail)) {
            body.chop(tail.size());
            ellipsis = tail;
            break;
        }
    }
    return body + QStringLiteral("(&") + key.toUpper() + u')' + ellipsis;
}

QString WithoutMnemonic(const QString& text)
{
    static const QRegularExpression added(QStringLiteral("\\(&[^&]\\)"));
    QString plain = text;
    plain.remove(added);
    QString out;
    // Each '&' is dropped and the character after it kept, so "&&" gives one '&'; a final '&'
    // stays.
    for (qsizetype i = 0; i < plain.size(); ++i) {
        if (plain.at(i) == u'&' && i + 1 < plain.size())
            ++i;
        out += plain.at(i);
    }
    return out;
}

} // namespace qv
