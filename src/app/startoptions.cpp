#include "startoptions.h"

#include "store/uitext.h"

#include <QTextStream>

namespace qv {

QString ApplicationUsage(int language)
{
    return UiText("start.usage", language);
}

int AnswerInfoOptions(const QStringList& arguments, QTextStream& out, int language)
{
    // The program's name comes first; an option's value (a store named "-h") is not an option.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == u"--store" || a == u"--grab") {
            ++i;
            continue;
        }
        if (a == u"--help" || a == u"-h" || a == u"-?") {
            out << ApplicationUsage(language);
            out.flush();
            return 0;
        }
        if (a == u"--version" || a == u"-v") {
            out << "quorvex " QUORVEX_VERSION " (Qt " << qVersion() << ")\n";
            out.flush();
            return 0;
        }
    }
    return -1;
}

} // namespace qv
