/*
 * Derives a panel's size and colours from a 'g' read-back or a project card, words them for the
 * operator, and remembers what a link's card last reported. CardPanelWatch takes its value from
 * every screen-parameter read-back on the link and clears it when the port opens, closes or fails,
 * or when any 'G' is confirmed.
 */
#include "cardpanel.h"

#include "link/link.h"
#include "link/replydispatcher.h"
#include "store/uitext.h"

namespace qv {

PanelSize PanelSizeOf(const ScreenParamsReply& reply)
{
    // The reply counts width and height in units of eight pixels, e.g. 16 and 4 give 128 × 32.
    return {reply.widthDiv8 * 8, reply.heightDiv8 * 8, reply.colour == '1'};
}

PanelSize PanelSizeOf(const CardRow& card)
{
    return {card.width, card.height, card.color == 1};
}

QString PanelSizeText(const PanelSize& size, int language)
{
    return UiText("panel.size", language)
        .arg(size.width)
        .arg(size.height)
        .arg(UiText(size.twoColour ? "panel.twoColours" : "panel.oneColour", language));
}

QString PanelMismatchText(const CardRow& card, const PanelSize& onCard, const QString& port, int language)
{
    const PanelSize project = PanelSizeOf(card);
    if (project == onCard)
        return {};
    return UiText("panel.mismatch", language)
        .arg(port, PanelSizeText(onCard, language), card.name, PanelSizeText(project, language));
}

CardPanelWatch* CardPanelWatch::of(Link* link)
{
    // Looks only among the link's direct children, so each link ends up with a single watch,
    // parented to it.
    if (auto* existing = link->findChild<CardPanelWatch*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new CardPanelWatch(link);
}

CardPanelWatch::CardPanelWatch(Link* link) : QObject(link)
{
    connect(AdminReplies::of(link->dispatcher()), &AdminReplies::screenParamsRead, this,
            [this](const ScreenParamsReply& reply) { m_known = PanelSizeOf(reply); });
    const auto forget = [this] { m_known.reset(); };
    connect(link, &Link::portOpened, this, forget);
    connect(link, &Link::portClosed, this, forget);
    connect(link, &Link::portFailed, this, forget);
    // Any 'G' clears the size, so a written() call must come after this confirmation is handled
    // for its size to stay.
    connect(link->dispatcher(), &ReplyDispatcher::confirmed, this, [this](char letter, char) {
        if (letter == 'G')
            m_known.reset();
    });
}

} // namespace qv
