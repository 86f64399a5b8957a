#include "appservices.h"
#include "mainform.h"
#include "store/projectstore.h"
#include "ui/qttranslation.h"
#include "startoptions.h"
#include "store/storelocation.h"
#include "ui/uifonts.h"
#include "ui/windowsettings.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QScreen>
#include <QTextStream>
#include <QTimer>

namespace {

QString optionValue(const QStringList& args, const QString& option)
{
    const qsizetype at = args.indexOf(option);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
}

} // namespace

int main(int argc, char* argv[])
{
    // --help and --version are answered before any window or store exists: they need no display
    // and never create a store.
    QStringList rawArgs;
    for (int i = 0; i < argc; ++i)
        rawArgs << QString::fromLocal8Bit(argv[i]);
    QTextStream out(stdout);
    if (const int status = qv::AnswerInfoOptions(rawArgs, out, qv::LanguageForLocale(QLocale::system())); status >= 0)
        return status;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quorvex"));
    QApplication::setApplicationVersion(QStringLiteral(QUORVEX_VERSION));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/org.quorvex.Quorvex.svg")));
    // Desktops match the window to its entry by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quorvex.Quorvex"));
    qv::InstallApplicationFonts();
    qv::WindowSettings::SetFile(qv::WindowSettings::DefaultFile());

    const QStringList args = QApplication::arguments();
    const QString explicitStore = optionValue(args, QStringLiteral("--store"));
    // --grab FILE: saves a picture of the screen once the window is up, then quits (for checking
    // the rendering on machines without a desktop).
    const QString grabFile = optionValue(args, QStringLiteral("--grab"));

    qv::StoreError error;
    auto store = qv::ProjectStore::Open(qv::ResolveStorePath(explicitStore), &error);
    if (!store) {
        // Without a store there is no chosen language: the system's stands in.
        const int language = qv::LanguageForLocale(QLocale::system());
        qv::UseQtTranslation(language);
        QMessageBox::critical(nullptr, QStringLiteral("quorvex"), qv::DescribeStoreError(error, language));
        return 4;
    }

    qv::TMainForm window(store.get());
    new qv::AppServices(window);
    window.show();
    if (!grabFile.isEmpty()) {
        QTimer::singleShot(1500, &window, [&window, grabFile] {
            const QPixmap shot = window.screen()->grabWindow(0);
            const bool saved = shot.save(grabFile);
            QApplication::exit(saved ? 0 : 1);
        });
    }
    return app.exec();
}
