#pragma once

#include "commandjob.h"
#include "commands.h"

namespace qv {

// 'K': switches the card's screen on or off, or restarts the card; 'K' answers with a status
// (0: done) and the digit it acted on.
struct ScreenControlReply
{
    int status = -1;
    char digit = 0;
};
ScreenControlReply ParseScreenControlReply(const QByteArray& frame);

class ScreenControlJob : public CardRequest<ScreenControlReply>
{
public:
    ScreenControlJob(Link* link, cmd::Screen action, int limitMs, QObject* parent = nullptr);

    cmd::Screen action() const { return m_action; }
    // Only a status 0 for the very action sent turns its button white.
    bool confirmed() const override;

protected:
    ScreenControlReply parse(const QByteArray& frame) const override { return ParseScreenControlReply(frame); }

private:
    cmd::Screen m_action;
};

} // namespace qv
