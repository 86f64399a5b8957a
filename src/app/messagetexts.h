#pragma once

#include <QString>

namespace qv {

// Fixed messages that both the windows and the command line give, in language 1, 2 or 3.
QString AddFailedText(int language);
QString ProgramFullText(int language);
QString KeepOneCardText(int language);
QString NoCardFoundText(int language);

} // namespace qv
