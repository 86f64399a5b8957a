#pragma once

#include "card/virtualcard.h"

#include <QJsonObject>
#include <QString>

namespace qv {

// Everything the card holds, as JSON: settings, clock, slots (header fields, text or data length),
// flash images.
QJsonObject CardStateJson(const VirtualCard& card);

// Writes one PNG per stored page ("slot-007.png", and "slot-007-2.png" … for a text that needs more
// than one screen; one pixel per LED) and "state.json" into `dir`, which is created when missing.
bool DumpCard(const VirtualCard& card, const QString& dir, QString* error);

} // namespace qv
