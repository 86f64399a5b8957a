#pragma once

#include "cardjob.h"
#include "commands.h"

#include <QElapsedTimer>

namespace qv {

class Link;

// Sends one command that the card does not answer and ends once its frame has left this process
// for the port (the serial driver, the socket), within `limitMs`. It fails when the frame cannot
// be written, is still waiting at the limit, or the port is lost first. Run on the link's runner,
// it never cuts into another conversation with the card.
class FrameOutJob : public CardJob
{
    Q_OBJECT
public:
    FrameOutJob(Link* link, Command command, int limitMs, QObject* parent = nullptr);

protected:
    bool begin() override;

private:
    void check();

    Link* m_link;
    Command m_command;
    int m_limitMs;
    QElapsedTimer m_clock;
};

} // namespace qv
