#pragma once

#include "editors/documentformat.h"
#include "store/storetypes.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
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

// A text program and a page program with the settings the encoding tests know their bytes by:
// text — entry '1', exit '1', font '0', speed 5, stay 5, repeat 1, border '1'; pages — entry '2',
// exit '1', border '0', green, speed 9, stay 3, repeat 2, threshold 30, centred.
inline qv::ProgramRow textProgramRow(const QString& name, int slot, const QString& text)
{
    qv::ProgramRow p;
    p.name = name;
    p.item = slot;
    p.frame = 1;
    p.type = qv::TextProgram;
    p.filetype = qv::TextFile;
    p.entryEffect = '1';
    p.exitEffect = '1';
    p.font = '0';
    p.speed = 5;
    p.lastPageStay = 5;
    p.repeat = 1;
    p.border = '1';
    p.content = documentOf(text.split(u'\n'));
    return p;
}

inline qv::ProgramRow pageProgramRow(const QString& name, int slot, const QByteArray& content)
{
    qv::ProgramRow p;
    p.name = name;
    p.item = slot;
    p.type = qv::RichTextProgram;
    p.filetype = qv::PagesFile;
    p.entryEffect = '2';
    p.exitEffect = '1';
    p.border = '0';
    p.color = 1;
    p.speed = 9;
    p.lastPageStay = 3;
    p.repeat = 2;
    p.threshold = 30;
    p.valign = 1;
    p.content = content;
    return p;
}

// A picture program's row as the picture editor stores one: `picture` kept as a BMP file.
inline qv::ProgramRow pictureProgramRow(const QString& name, int slot, const QImage& picture)
{
    qv::ProgramRow p;
    p.name = name;
    p.item = slot;
    p.frame = 1;
    p.type = qv::ImageProgram;
    p.filetype = qv::BmpFile;
    QBuffer bmp(&p.content);
    bmp.open(QIODevice::WriteOnly);
    picture.save(&bmp, "BMP");
    return p;
}

} // namespace qvtest
