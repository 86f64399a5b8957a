#pragma once

#include "editors/userfiles.h"

#include <QList>
#include <QString>

class QTextDocument;

namespace qv {

// What became of an HTML page taken in as a rich-text document.
struct HtmlImport
{
    enum Status {
        Imported,
        Unreadable,      // the page itself could not be read: `page` says why
        ElementsTooDeep, // elements nest deeper than kMaxHtmlNesting
        TablesTooDeep,   // tables nest deeper than kMaxTableNesting
        Refused,         // the document format cannot hold it: `detail` says why
    };
    Status status = Imported;
    FileProblem page;
    QString detail;
    // Pictures and style sheets the page names that were left out, each with its reason.
    QList<FileProblem> skipped;
    bool ok() const { return status == Imported; }
};

// Takes the HTML file at `path` (UTF-8, or GBK when not valid UTF-8) into `document` as the
// rich-text editor takes pages in. Every file the page names (pictures, style sheets; relative
// names are found beside the page) is read through the same checks as the page itself, and the
// pictures are kept in the document, so nothing is read from disk when it is laid out later.
// Paragraphs lose web pages' default spacing; text without a colour of its own takes the editors'
// red. On failure `document` is left as it was.
HtmlImport ImportHtmlFile(const QString& path, QTextDocument* document);

// The operator's message for an import that failed, in language 1, 2 or 3.
QString DescribeHtmlImport(const HtmlImport& result, int language);

} // namespace qv
