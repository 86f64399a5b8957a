#pragma once

#include <QByteArray>
#include <QList>

#include <initializer_list>

namespace qv {

// One command for the card: its letter and payload, ready for Link::send.
struct Command
{
    char letter = 0;
    QByteArray payload;
};

// What the catalogue knows about each letter the application sends.
struct CommandInfo
{
    char letter;
    const char* purpose;
    char reply;       // letter of the reply the dispatcher acts on; 0 when none is handled
    int payloadBytes; // fixed payload length, -1 when it varies
};

// Every letter the application sends, in alphabetical order of the wire byte.
const QList<CommandInfo>& CommandCatalogue();
// The entry of `letter`, or nullptr for a letter the application never sends.
const CommandInfo* FindCommand(char letter);

namespace cmd {

// A command whose payload is `bytes`, each cut to its low byte.
Command Make(char letter, std::initializer_list<int> bytes);

// ---- what the link sends itself: the transfer switches the screen, the communication dialog
// changes the rate, the probe reads the screen parameters to find a card.
enum class Screen : char { On = '1', Off = '2', Restart = '3' };
Command ScreenControl(Screen action); // 'K'
Command ChangeRate(char rateCode);    // 'Q' '3' … '7'
Command ReadScreenParams();           // 'g' FF

} // namespace cmd

} // namespace qv
