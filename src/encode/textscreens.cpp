#include "encode/textscreens.h"

#include "store/storetypes.h"
#include "editors/documentformat.h"
#include "encode/cardtext.h"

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

ProgramCaptionParts ShownProgram(const ProgramRow& row, int width, int height)
{
    ProgramCaptionParts shown{row.frame, {}};
    // Foreign bytes are told apart before a document is built for them.
    if (row.filetype != TextFile || (!row.content.isEmpty() && !LooksLikeDocument(row.content)))
        return shown;
    QString text;
    if (!TextProgramPlainText(row, &text, nullptr))
        return shown;
    if (width > 0 && height > 0) {
        const int screens = CountCardTextScreens(TextProgramBytes(text).bytes, width, height, row.font);
        if (screens > 0)
            shown.pages = screens;
    }
    shown.text = text;
    return shown;
}

} // namespace qv
