#include "encode/textscreens.h"

#include "app/storetypes.h"
#include "editors/documentformat.h"
#include "encode/cardtext.h"

#include <QTextDocument>

namespace qv {

QList<QImage> RenderTextProgram(const ProgramRow& row, const CardGeometryCode& card, QString* error)
{
    QByteArray text;
    if (!TextProgramData(row, &text, nullptr, error))
        return {};
    // The block carries the colour as '1' + the colour index; the card reads that digit.
    return RenderCardText(text, card.width, card.height, row.font, CardTextColour('1' + row.color, card.twoColour()));
}

int CountTextProgramScreens(const ProgramRow& row, int width, int height)
{
    QByteArray text;
    if (!TextProgramData(row, &text, nullptr, nullptr))
        return -1;
    return CountCardTextScreens(text, width, height, row.font);
}

int ShownPageCount(const ProgramRow& row, int width, int height)
{
    if (row.filetype != TextFile)
        return row.frame;
    const int screens = CountTextProgramScreens(row, width, height);
    return screens > 0 ? screens : row.frame;
}

QString TextProgramText(const ProgramRow& row)
{
    // Foreign bytes are told apart before a document is built for them.
    if (row.filetype != TextFile || !LooksLikeDocument(row.content))
        return {};
    QTextDocument document;
    if (!LoadDocument(row.content, &document, nullptr))
        return {};
    return PlainTextForCard(document);
}

} // namespace qv
