#pragma once

#include <QString>

namespace qv {

// What the operator names (cards, programs, groups) is shown in the tree, listed one per line and
// TAB-separated by the command line, and compared for duplicates: it must stay one readable line.
enum class NameFault {
    None,
    Empty,            // empty or only blanks
    ControlCharacter, // TAB, line breaks and other control characters
    // Characters that show nothing yet change what is shown or compared: direction overrides and
    // isolates (a name that reads differently from what it holds), zero-width characters and
    // byte-order marks (two names that look alike but are not the same).
    InvisibleCharacter,
};
NameFault CheckName(const QString& name);

// The message for a fault, in language 1, 2 or 3; empty for None.
QString NameFaultText(NameFault fault, int language);

// Messages chosen in code about names, in language 1, 2 or 3.
QString CardExistsText(const QString& name, int language = 1);
QString GroupExistsText(const QString& name, int language = 1);
QString EnterNameText(int language = 1);

} // namespace qv
