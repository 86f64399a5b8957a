#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

namespace qv {

// What `quorvex --help` prints, in the interface language `language` (1, 2, 3).
QString ApplicationUsage(int language);

// The options the application answers on the terminal before anything else exists: --help (-h)
// and --version (-v). Prints the answer to `out` and returns the exit status; -1 when neither was
// given and the application starts as usual. No window, no display and no store are needed.
int AnswerInfoOptions(const QStringList& arguments, QTextStream& out, int language);

} // namespace qv
