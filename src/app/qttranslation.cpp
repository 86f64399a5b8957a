/*
 * Keeps at most one language's Qt translators installed, in a function-local static.
 * UseQtTranslation first removes whatever was installed, then loads the qtbase and qtserialport
 * files for the wanted language. The recorded language becomes the wanted one only if at least one
 * file loaded, so QtTranslationInUse reports 0 after a complete failure.
 */
#include "qttranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QTranslator>

#include <memory>
#include <vector>

Q_LOGGING_CATEGORY(lcQtTranslation, "qv.app.qttranslation", QtWarningMsg)

namespace qv {

namespace {

struct Installed
{
    int language = 0;
    std::vector<std::unique_ptr<QTranslator>> translators;
};

Installed& installed()
{
    static Installed i;
    return i;
}

} // namespace

void UseQtTranslation(int language)
{
    Installed& now = installed();
    // Any other value means Qt's English; for example 5 maps to 0.
    const int wanted = language == 1 || language == 2 ? language : 0;
    // After a failed load the recorded language is 0, so asking for 1 again retries instead of
    // returning here.
    if (wanted == now.language)
        return;
    for (const auto& t : now.translators)
        QCoreApplication::removeTranslator(t.get());
    now.translators.clear();
    // Reset before loading, so a load where every file fails leaves 0 recorded.
    now.language = 0;
    if (wanted == 0)
        return;

    const QString suffix = wanted == 1 ? QStringLiteral("_zh_CN") : QStringLiteral("_zh_TW");
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // qtbase carries the dialogs and buttons; the serial port's errors reach the port pane.
    for (const char* module : {"qtbase", "qtserialport"}) {
        auto translator = std::make_unique<QTranslator>();
        // A module whose file is missing is skipped, and the other module can still be installed.
        if (!translator->load(QString::fromLatin1(module) + suffix, folder)) {
            qCDebug(lcQtTranslation) << "no" << module << "translation" << suffix << "in" << folder;
            continue;
        }
        QCoreApplication::installTranslator(translator.get());
        // The vector keeps each translator alive while it is installed, since installTranslator
        // does not take ownership.
        now.translators.push_back(std::move(translator));
    }
    if (now.translators.empty())
        qCWarning(lcQtTranslation) << "Qt's translations" << suffix << "are not installed in" << folder;
    else
        now.language = wanted;
}

int QtTranslationInUse()
{
    return installed().language;
}

} // namespace qv
