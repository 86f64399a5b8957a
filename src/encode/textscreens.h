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

// The page count a program's caption shows (the card tree, the send dialog): the screens of a text
// program, which still takes one slot; the stored page count of every other program.
int ShownPageCount(const ProgramRow& row, int width, int height);

// The text of a text program as the operator typed it, lines joined by CR LF (what its captions
// quote). Empty for every other program and for a document that cannot be read.
QString TextProgramText(const ProgramRow& row);

} // namespace qv
