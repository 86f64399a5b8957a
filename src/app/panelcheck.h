#pragma once

class QWidget;

namespace qv {

class Link;
class ProjectStore;

// Before programs of card `cardId` go out on `link`: the panel the card on the line drives (read
// back with 'g' unless the link knows it since the port opened) against the card's row. When they
// differ the operator is told both and chooses: the card's stored screen parameters are sent
// first ('G', confirmed by the card), or nothing is sent. True to go on with the send, also when
// the port is closed or the card does not answer the read (the send itself reports that).
bool ConfirmCardPanel(QWidget* parent, Link* link, ProjectStore* store, int cardId, int language);

} // namespace qv
