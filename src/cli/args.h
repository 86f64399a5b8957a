#pragma once

#include <QMultiHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace qv::cli {

// Options and positional words of one command line, checked against what the command accepts.
class Args
{
public:
    // `valueOptions` take one value (--name VALUE or --name=VALUE); `flags` take none.
    // Returns false with a message for an unknown option or a missing value.
    bool parse(const QStringList& words, const QSet<QString>& valueOptions, const QSet<QString>& flags,
               QString* error);

    bool has(const QString& option) const { return m_values.contains(option) || m_flags.contains(option); }
    QString value(const QString& option, const QString& fallback = {}) const;
    QStringList values(const QString& option) const;
    const QStringList& positional() const { return m_positional; }

    // Integer value of an option; false with a message when it is absent (and required) or not a number.
    bool intValue(const QString& option, int* out, QString* error, bool required = true) const;

private:
    QMultiHash<QString, QString> m_values;
    QSet<QString> m_flags;
    QStringList m_positional;
};

// Parses a whole decimal number; nothing else (no blanks, no signs other than '-').
bool ParseInt(const QString& text, int* out);

} // namespace qv::cli
