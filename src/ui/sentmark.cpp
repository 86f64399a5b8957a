/*
 * Marks in a program list whether a program matches what its card last acknowledged. SentMarkIcon
 * draws one of two small icons, and WithSentMark appends a matching line to a rich-text tooltip.
 * MarkSentState applies both to column 0 of a tree node, so a state with no mark leaves the node
 * with no icon and the plain tooltip.
 */
#include "sentmark.h"

#include "store/uitext.h"

#include <QPainter>
#include <QPixmap>
#include <QTreeWidgetItem>

namespace qv {

QIcon SentMarkIcon(SentState state)
{
    // Each icon is painted once, on the first call, and the same icon is returned by every later
    // call.
    static const QIcon changed = [] {
        QPixmap p(12, 12);
        p.fill(Qt::transparent);
        QPainter painter(&p);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QColor(0xb3, 0x5c, 0x00));
        painter.setBrush(QColor(0xff, 0x8c, 0x00));
        painter.drawEllipse(QRectF(1.5, 1.5, 9, 9));
        return QIcon(p);
    }();
    static const QIcon never = [] {
        QPixmap p(12, 12);
        p.fill(Qt::transparent);
        QPainter painter(&p);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0x70, 0x70, 0x70), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(2, 2, 8, 8));
        return QIcon(p);
    }();
    // States without a mark fall through to a null icon, so setting it on a node shows no icon
    // there.
    switch (state) {
    case SentState::Changed:
        return changed;
    case SentState::NeverSent:
        return never;
    case SentState::Current:
    case SentState::NothingToSend:
    case SentState::Unknown:
        break;
    }
    return QIcon();
}

QString WithSentMark(const QString& plainToolTip, SentState state, int language)
{
    const char* key = state == SentState::Changed     ? "tree.changedSinceSent"
                      : state == SentState::NeverSent ? "tree.neverSent"
                                                      : nullptr;
    if (!key)
        return plainToolTip;
    // The looked-up text is HTML-escaped because the tooltip is rich text, and it goes in its own
    // paragraph under the given tooltip.
    return plainToolTip + QStringLiteral("<p>") + UiText(key, language).toHtmlEscaped() + QStringLiteral("</p>");
}

void MarkSentState(QTreeWidgetItem* node, const QString& plainToolTip, SentState state, int language)
{
    node->setIcon(0, SentMarkIcon(state));
    node->setToolTip(0, WithSentMark(plainToolTip, state, language));
}

} // namespace qv
