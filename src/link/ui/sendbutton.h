#pragma once

#include <QColor>

class QAbstractButton;

namespace qv {

class ReplyDispatcher;

// A button that sends a command turns sky blue when it sends; the card's reply with the same
// letter turns it white again. A button that stays blue tells the operator the card did not answer.
class SendButton
{
public:
    static inline const QColor kSent{166, 202, 240};
    static inline const QColor kIdle{255, 255, 255};

    // Turns `button` white whenever the dispatcher confirms `letter` (with `detail`: the digit of
    // 'K' and 'P'; 0 for every other letter).
    static void bind(QAbstractButton* button, ReplyDispatcher* dispatcher, char letter, char detail = 0);
    static void markSent(QAbstractButton* button);
    static void markIdle(QAbstractButton* button);
    static bool isSent(const QAbstractButton* button);
};

} // namespace qv
