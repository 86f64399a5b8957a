#pragma once

#include "encode/sentstate.h"

#include <QIcon>
#include <QString>

class QTreeWidgetItem;

namespace qv {

// How a program list (the card tree, the send dialog) marks a program that is not what its card
// last acknowledged: a small round icon, filled when it changed since it was sent, a ring when it
// was never sent; and a line under the tooltip. Current programs carry no mark.
QIcon SentMarkIcon(SentState state);
// `plainToolTip` (rich text) with the mark's line in `language`.
QString WithSentMark(const QString& plainToolTip, SentState state, int language);
// Sets the node's icon and tooltip; the tooltip without the mark is given.
void MarkSentState(QTreeWidgetItem* node, const QString& plainToolTip, SentState state, int language);

} // namespace qv
