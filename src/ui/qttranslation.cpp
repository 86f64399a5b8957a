/*
 * Installs Qt's own Chinese translations for the application and keeps one process-wide record of
 * the language loaded and the translators installed for it. UseQtTranslation acts only when the
 * wanted language changes, removing the old translators before loading new ones.
 * TranslateWindowMenu translates again the system menu of an MDI window after such a change.
 * QtTranslationInUse reports the language actually loaded, which is 0 when no translation is
 * installed.
 */
#include "qttranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QMdiSubWindow>
#include <QMenu>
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
    // Languages 1 and 2 are kept; 3 and any other number map to 0, meaning no translation and Qt's
    // source texts.
    const int wanted = language == 1 || language == 2 ? language : 0;
    if (wanted == now.language)
        return;
    for (const auto& t : now.translators)
        QCoreApplication::removeTranslator(t.get());
    now.translators.clear();
    // The record is reset first, so a load that finds nothing leaves the language at 0.
    now.language = 0;
    if (wanted == 0)
        return;

    const QString suffix = wanted == 1 ? QStringLiteral("_zh_CN") : QStringLiteral("_zh_TW");
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // qtbase carries the dialogs and buttons; the serial port's errors reach the port pane.
    for (const char* module : {"qtbase", "qtserialport"}) {
        auto translator = std::make_unique<QTranslator>();
        // Loads, for example, "qtbase_zh_CN" from Qt's translations folder; a module without a
        // file is skipped.
        if (!translator->load(QString::fromLatin1(module) + suffix, folder)) {
            qCDebug(lcQtTranslation) << "no" << module << "translation" << suffix << "in" << folder;
            continue;
        }
        QCoreApplication::installTranslator(translator.get());
        // The unique_ptr keeps the translator alive while it is installed; the clear above
        // destroys the old ones only after they are removed.
        now.translators.push_back(std::move(translator));
    }
    // When nothing loaded, the language stays 0, so the next call for the same language tries the
    // files again.
    if (now.translators.empty())
        qCWarning(lcQtTranslation) << "Qt's translations" << suffix << "are not installed in" << folder;
    else
        now.language = wanted;
}

void TranslateWindowMenu(QMdiSubWindow* frame)
{
    // The commands of the menu, as Qt names them for its translators.
    static const char* const sources[] = {"&Restore",  "&Move",        "&Size", "Mi&nimize",
                                          "Ma&ximize", "Stay on &Top", "&Close"};
    static const char* const property = "qvQtSource";
    if (!frame->systemMenu())
        return;
    for (QAction* a : frame->systemMenu()->actions()) {
        QByteArray source = a->property(property).toByteArray();
        // On the first visit, finds which source string the action's current text translates under
        // the translators now installed, and stores it on the action. Later visits reuse the
        // stored string, since after a change of language the text no longer matches the current
        // translation.
        if (source.isEmpty()) {
            for (const char* s : sources)
                if (a->text() == QCoreApplication::translate("QMdiSubWindow", s))
                    source = s;
            if (source.isEmpty())
                continue;
            a->setProperty(property, source);
        }
        // With no translator installed, translate returns the source itself, ampersand included.
        a->setText(QCoreApplication::translate("QMdiSubWindow", source.constData()));
    }
}

int QtTranslationInUse()
{
    return installed().language;
}

} // namespace qv
