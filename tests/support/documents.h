#pragma once

#include "editors/documentformat.h"

#include <QByteArray>
#include <QStringList>
#include <QTextCursor>
#include <QTextDocument>

namespace qvtest {

// The stored form of a document of plain paragraphs in the editor's default formats.
inline QByteArray documentOf(const QStringList& paragraphs)
{
    QTextDocument doc;
    qv::ApplyEditorDefaults(&doc);
    QTextCursor c(&doc);
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        if (i)
            c.insertBlock();
        c.insertText(paragraphs[i]);
    }
    return qv::SaveDocument(doc);
}

} // namespace qvtest
