/*
 * Loads the texts of the three interface languages once, from a tab-separated file compiled into
 * the resources, into a list of rows plus a hash from each key to its row's position, and answers
 * every lookup from that single table. UiText picks one of a row's three forms by language number
 * and gives back the key itself when no row has it. SystemReason turns common C-library error
 * words into a key of the table and wraps any other reason in a marking text. IsUiTextForm
 * compares a text against all three forms of a key. A missing key warns on every lookup.
 */
#include "uitext.h"

#include <QFile>
#include <QHash>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcUiText, "qv.texts", QtWarningMsg)

namespace qv {

namespace {

struct Table
{
    QList<UiTextRow> rows;
    QHash<QByteArray, qsizetype> index;
};

// A resource that cannot be opened gives an empty table, so every later lookup warns and falls
// back to its key.
Table load()
{
    Table t;
    QFile f(QStringLiteral(":/data/texts_code.tsv"));
    if (!f.open(QIODevice::ReadOnly)) {
        qCWarning(lcUiText) << "the texts of the code are missing from the resources";
        return t;
    }
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    // The first line names the columns; "\n" in a text is a line break, as in the seed of `语言`.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        const QStringList cells = lines[i].split(u'\t');
        // A row that is not exactly a key and three forms is dropped, reported by its 1-based line
        // number: i = 4 reports row 5.
        if (cells.size() != 4) {
            qCWarning(lcUiText) << "malformed text row" << i + 1;
            continue;
        }
        UiTextRow row;
        row.key = cells[0];
        for (int l = 0; l < 3; ++l)
            row.forms[l] = QString(cells[l + 1]).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        // The position is taken before the append, so it is the row's index in `rows`. With a
        // duplicate key, insert replaces the hash entry, so the later row wins lookups while both
        // stay in `rows`.
        t.index.insert(row.key.toUtf8(), t.rows.size());
        t.rows.append(row);
    }
    return t;
}

const Table& table()
{
    // A function-local static: load runs once, on the first call, and C++ makes that
    // initialisation thread-safe.
    static const Table t = load();
    return t;
}

const UiTextRow* find(const char* key)
{
    const auto it = table().index.constFind(QByteArray(key));
    if (it == table().index.constEnd()) {
        qCWarning(lcUiText) << "no text for" << key;
        return nullptr;
    }
    return &table().rows.at(*it);
}

} // namespace

QString UiText(const char* key, int language)
{
    const UiTextRow* row = find(key);
    if (!row)
        return QString::fromUtf8(key);
    // Language 2 gives forms[1], 3 gives forms[2], and any other number (1, 0, 7) gives forms[0].
    return row->forms[language == 2 ? 1 : language == 3 ? 2 : 0];
}

QString SystemReason(const QString& reason, int language)
{
    // For language 3 the reason comes back as given, neither looked up nor marked.
    if (reason.isEmpty() || language == 3)
        return reason;
    // The C library's words for what goes wrong with files and ports most often.
    static const std::pair<const char*, const char*> known[] = {
        {"Permission denied", "system.permissionDenied"},
        {"No such file or directory", "system.noSuchFile"},
        {"No space left on device", "system.noSpace"},
        {"Read-only file system", "system.readOnlyFileSystem"},
        {"Is a directory", "system.isDirectory"},
        {"Device or resource busy", "system.busy"},
        {"Input/output error", "system.ioError"},
        {"No such device", "system.noDevice"},
        {"Disk quota exceeded", "system.quota"},
    };
    // Matching is on the whole string, ignoring case: "permission denied" matches, "Permission
    // denied (13)" does not.
    for (const auto& [words, key] : known)
        if (reason.compare(QLatin1String(words), Qt::CaseInsensitive) == 0)
            return UiText(key, language);
    // Already in Chinese (Qt's own translations): nothing to mark.
    for (const QChar c : reason)
        if (c.script() == QChar::Script_Han)
            return reason;
    // arg fills the lowest-numbered placeholder of the "system.words" form with the reason.
    return UiText("system.words", language).arg(reason);
}

bool IsUiTextForm(const char* key, const QString& text)
{
    const UiTextRow* row = find(key);
    // An unknown key gives false, after the warning from find.
    return row && (text == row->forms[0] || text == row->forms[1] || text == row->forms[2]);
}

const QList<UiTextRow>& UiTextRows()
{
    return table().rows;
}

} // namespace qv
