/*
 * Sets up fonts for Chinese text. It installs the document font substitutions, then appends
 * whichever of four known CJK families are installed here to the application font's family list as
 * fallbacks. When none of them is installed, it logs a warning and leaves the application font
 * untouched.
 */
#include "uifonts.h"

#include "editors/cardfonts.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLoggingCategory>

// The category's default threshold is QtWarningMsg, so only its warnings and worse are shown
// unless logging rules say otherwise.
Q_LOGGING_CATEGORY(lcFonts, "qv.app.fonts", QtWarningMsg)

namespace qv {

void InstallApplicationFonts()
{
    InstallFontSubstitutions();
    const QStringList candidates = {QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("WenQuanYi Bitmap Song"),
                                    QStringLiteral("Noto Sans CJK SC"), QStringLiteral("AR PL UMing CN")};
    const QStringList families = QFontDatabase::families();
    QStringList present;
    for (const QString& c : candidates)
        if (families.contains(c))
            present.append(c);
    if (present.isEmpty()) {
        qCWarning(lcFonts) << "no CJK font found; Chinese texts may not render";
        return;
    }
    // Menus and dialogs fall back to a CJK font for the characters the default font lacks.
    QFont font = QApplication::font();
    // The current families stay first and keep priority, and a candidate already listed is not
    // added twice.
    QStringList fallbacks = font.families();
    for (const QString& f : present)
        if (!fallbacks.contains(f))
            fallbacks.append(f);
    font.setFamilies(fallbacks);
    QApplication::setFont(font);
}

} // namespace qv
