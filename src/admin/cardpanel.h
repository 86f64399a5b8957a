#pragma once

#include "admin/replies.h"
#include "store/storetypes.h"

#include <QObject>
#include <QString>

#include <optional>

namespace qv {

class Link;

// The size and colours of the panel a card drives: what a program's pages are drawn for. A card
// set up for another panel takes a program drawn for this one and shows it scrambled, while still
// acknowledging every block.
struct PanelSize
{
    int width = 0;
    int height = 0;
    bool twoColour = false;
    bool operator==(const PanelSize&) const = default;
};
PanelSize PanelSizeOf(const ScreenParamsReply& reply);
PanelSize PanelSizeOf(const CardRow& card);
// "128 × 32 双色", "64 × 32 one colour".
QString PanelSizeText(const PanelSize& size, int language);
// Empty when the card on `port` has the panel of the project's `card`; otherwise says both, so
// the operator sees why programs would come out scrambled.
QString PanelMismatchText(const CardRow& card, const PanelSize& onCard, const QString& port, int language);

// What the card on a link said of its panel since the port was opened: every screen-parameter
// read-back ('g': the probe's, the screen-parameter dialog's, the check before a send) is kept,
// and forgotten when the port opens anew, closes or is lost (another card may be there now) and
// when the card confirms new parameters ('G') that the watch was not told of.
class CardPanelWatch : public QObject
{
    Q_OBJECT
public:
    // The watch of `link`: made on first use and owned by the link.
    static CardPanelWatch* of(Link* link);

    std::optional<PanelSize> known() const { return m_known; }
    // The card confirmed parameters for a panel of `size`, written by whoever calls this.
    void written(const PanelSize& size) { m_known = size; }

private:
    explicit CardPanelWatch(Link* link);
    std::optional<PanelSize> m_known;
};

} // namespace qv
