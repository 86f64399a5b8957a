/*
 * Holds the table of command letters the application sends, with each letter's reply letter and
 * payload length, and builds Command values. FindCommand searches that table, and every cmd helper
 * goes through Make.
 */
#include "commands.h"

namespace qv {

// A function-local static, built once on the first call; FindCommand hands out pointers into it,
// which stay valid from then on.
const QList<CommandInfo>& CommandCatalogue()
{
    // 'A' blocks are built into the program data stream and written as they are.
    static const QList<CommandInfo> all = {
        {'A', "one block of a program data stream", 'A', -1},
        {'B', "alarm text", 0, -1},
        {'D', "delete program slots", 'D', 2},
        {'G', "write screen parameters", 'G', 10},
        {'H', "set the card's clock", 'H', 8},
        {'I', "clock display settings", 'I', 13},
        {'K', "screen control", 'K', 1},
        {'M', "write global speed levels", 'M', 10},
        {'O', "power schedule", 'O', 9},
        {'P', "output test", 'P', 1},
        {'Q', "change the card's serial rate", 'Q', 1},
        {'R', "one block of a font library", 'R', -1},
        {'S', "start a firmware upgrade", 'S', 1},
        {'U', "write brightness", 'U', 13},
        {'g', "read screen parameters and firmware version", 'g', 1},
        {'h', "read the card's clock", 'h', 1},
        {'i', "read clock display settings", 'i', 1},
        {'m', "read global speed levels", 'm', 1},
        {'r', "start a font-library download", 'r', 1},
        {'s', "one block of a firmware image", 's', -1},
        {'u', "read brightness", 'u', 1},
    };
    return all;
}

const CommandInfo* FindCommand(char letter)
{
    // A linear scan of 21 entries; the first entry with a matching letter wins.
    for (const CommandInfo& c : CommandCatalogue())
        if (c.letter == letter)
            return &c;
    return nullptr;
}

namespace cmd {

Command Make(char letter, std::initializer_list<int> bytes)
{
    Command c{letter, {}};
    c.payload.reserve(qsizetype(bytes.size()));
    // Only the low byte is kept: 0x1FF and -1 both become 0xFF.
    for (int b : bytes)
        c.payload.append(char(b & 0xFF));
    return c;
}

Command ScreenControl(Screen action)
{
    // The payload is the enum's character, so Screen::Off sends '2'.
    return Make('K', {char(action)});
}
Command ChangeRate(char rateCode)
{
    return Make('Q', {rateCode});
}
Command ReadScreenParams()
{
    // One payload byte, 0xFF, matching the catalogue's fixed length of 1 for 'g'.
    return Make('g', {0xFF});
}

} // namespace cmd

} // namespace qv
