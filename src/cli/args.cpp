/*
 * Splits one command line into positional words, value options and flags, and reads them back
 * afterwards; has, value, values and intValue see only what parse stored. ParseInt is the strict
 * number check that intValue uses. A value option given more than once keeps every value, and
 * value returns the last one given.
 */
#include "args.h"

namespace qv::cli {

bool ParseInt(const QString& text, int* out)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    // On top of toInt's own check, " 12" and "+12" are refused; "-3" yields -3.
    if (!ok || text.trimmed() != text || text.startsWith(u'+'))
        return false;
    *out = v;
    return true;
}

bool Args::parse(const QStringList& words, const QSet<QString>& valueOptions, const QSet<QString>& flags,
                 QString* error)
{
    bool onlyPositional = false;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& w = words[i];
        // A word not starting with "--", or "--" alone, is positional; the first bare "--" is
        // dropped and turns every later word positional, so "-- --card" keeps "--card" as a word.
        if (onlyPositional || !w.startsWith(QStringLiteral("--")) || w.size() == 2) {
            if (w == u"--" && !onlyPositional) {
                onlyPositional = true;
                continue;
            }
            m_positional.append(w);
            continue;
        }
        QString name = w.mid(2);
        QString value;
        bool inlineValue = false;
        // "--card=7" splits at the first '=', giving name "card" and value "7"; "--card=" gives an
        // empty value.
        if (const qsizetype eq = name.indexOf(u'='); eq >= 0) {
            value = name.mid(eq + 1);
            name = name.left(eq);
            inlineValue = true;
        }
        if (flags.contains(name)) {
            if (inlineValue) {
                *error = QStringLiteral("option --%1 takes no value").arg(name);
                return false;
            }
            m_flags.insert(name);
        } else if (valueOptions.contains(name)) {
            if (!inlineValue) {
                if (i + 1 >= words.size()) {
                    *error = QStringLiteral("option --%1 needs a value").arg(name);
                    return false;
                }
                // The next word becomes the value even if it starts with "--", and the loop steps
                // past it.
                value = words[++i];
            }
            m_values.insert(name, value);
        } else {
            *error = QStringLiteral("unknown option --%1").arg(name);
            return false;
        }
    }
    return true;
}

QString Args::value(const QString& option, const QString& fallback) const
{
    const QStringList all = values(option);
    // With --width 8 --width 16, values gives 8 then 16, and value gives 16.
    return all.isEmpty() ? fallback : all.last();
}

QStringList Args::values(const QString& option) const
{
    QStringList all = m_values.values(option);
    std::reverse(all.begin(), all.end()); // QMultiHash hands them back newest first
    return all;
}

bool Args::intValue(const QString& option, int* out, QString* error, bool required) const
{
    // An absent optional option returns true with *out untouched, so the caller's preset default
    // stays.
    if (!m_values.contains(option)) {
        if (required)
            *error = QStringLiteral("option --%1 is required").arg(option);
        return !required;
    }
    if (!ParseInt(value(option), out)) {
        *error = QStringLiteral("option --%1 needs a whole number, not “%2”").arg(option, value(option));
        return false;
    }
    return true;
}

} // namespace qv::cli
