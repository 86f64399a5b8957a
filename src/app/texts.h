#pragma once

#include <QString>

namespace qv {

// The few texts chosen in code, not read from the language table, come in the three interface
// languages side by side: 1 Simplified Chinese, 2 Traditional Chinese, 3 English.
inline QString Tr3(int language, const QString& simplified, const QString& traditional, const QString& english)
{
    return language == 2 ? traditional : language == 3 ? english : simplified;
}

} // namespace qv
