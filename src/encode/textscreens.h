#pragma once

#include "encode/programstream.h"

#include <QImage>
#include <QList>
#include <QString>

namespace qv {

struct ProgramRow;

// A stored text program as the card will show it, from the very bytes its block carries.

// Every screen on a card of `card`'s size and colours: what the preview plays. Empty with the
// reason in `error` when the stored document cannot be read.
QList<QImage> RenderTextProgram(const ProgramRow& row, const CardGeometryCode& card, QString* error = nullptr);

// How many screens the card shows for it on a `width` × `height` card: the page count the card
// tree shows. Arithmetic over the bytes, nothing is drawn. -1 when the document cannot be read.
int CountTextProgramScreens(const ProgramRow& row, int width, int height);

// What a program's caption shows (the card tree, the send dialog): for a text program the screens
// the card draws it in on a `width` × `height` card (it still takes one slot) and its text as the
// operator typed it, lines joined by CR LF, read from one load of its document; for every other
// program, and for a text program whose document cannot be read, its stored page count and no
// text. A card size of 0 keeps the stored count.
struct ProgramCaptionParts
{
    int pages = 0;
    QString text;
};
ProgramCaptionParts ShownProgram(const ProgramRow& row, int width, int height);

} // namespace qv
