#pragma once

#include "card/tool/linechatter.h"
#include "card/virtualcard.h"

#include <QString>
#include <QStringList>

namespace qv {

struct CardToolOptions
{
    bool pty = false;
    int tcpPort = -1; // -1: no TCP
    QString dumpDir;
    QString link;       // a symbolic link made to the pseudo-terminal
    QString exportFile; // an export file taken at start, as from a USB stick
    int baud = 0;       // 0: no wire-time delays
    int ackDelayMs = 0;
    int lateAckMs = 0; // how late the --late-ack block is answered
    Chatter chatter = Chatter::None;
    VirtualCardOptions card;
};

enum class ParseResult { Run, Help, Version, Error };

// Reads the command line. On Help/Version `message` holds the text for stdout, on Error the reason.
ParseResult ParseCardToolOptions(const QStringList& arguments, CardToolOptions* options, QString* message);

} // namespace qv
