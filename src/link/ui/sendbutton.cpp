/*
 * Colours a send button to show that a command awaits its reply, and records that state in a
 * dynamic property that isSent reads. bind starts the button idle and returns it to idle whenever
 * the dispatcher confirms the matching letter and detail.
 */
#include "sendbutton.h"

#include "link/replydispatcher.h"

#include <QAbstractButton>

namespace qv {

namespace {
const char kProperty[] = "qvSent";

void paint(QAbstractButton* button, const QColor& colour, bool sent)
{
    button->setProperty(kProperty, sent);
    button->setStyleSheet(QStringLiteral("background-color: %1;").arg(colour.name()));
}
} // namespace

void SendButton::bind(QAbstractButton* button, ReplyDispatcher* dispatcher, char letter, char detail)
{
    markIdle(button);
    QObject::connect(dispatcher, &ReplyDispatcher::confirmed, button, [button, letter, detail](char l, char d) {
        if (l == letter && d == detail)
            markIdle(button);
    });
}

void SendButton::markSent(QAbstractButton* button)
{
    paint(button, kSent, true);
}

void SendButton::markIdle(QAbstractButton* button)
{
    paint(button, kIdle, false);
}

bool SendButton::isSent(const QAbstractButton* button)
{
    return button->property(kProperty).toBool();
}

} // namespace qv
