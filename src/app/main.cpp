#include "appservices.h"
#include "editors/userfiles.h"
#include "mainform.h"
#include "store/projectstore.h"
#include "ui/qttranslation.h"
#include "startoptions.h"
#include "store/storelocation.h"
#include "ui/uifonts.h"
#include "ui/windowsettings.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QImageWriter>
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

// The picture format the file's name asks for; PNG when it names none Qt can write.
QByteArray grabFormat(const QString& path)
{
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    return QImageWriter::supportedImageFormats().contains(suffix) ? suffix : QByteArrayLiteral("png");
}

int refuseGrab(const qv::FileProblem& problem, int language)
{
    QTextStream(stderr) << "quorvex: " << qv::DescribeFileProblem(problem, language) << Qt::endl;
    // The status quorvex-cli gives for a file that cannot be written.
    return 4;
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
    // The whole-file check of a large store runs while the window comes up (see AppServices).
    auto store = qv::ProjectStore::Open(qv::ResolveStorePath(explicitStore), &error, QLocale::system(),
                                        qv::StoreFile::Check::InBackground);
    if (!store) {
        // Without a store there is no chosen language: the system's stands in.
        const int language = qv::LanguageForLocale(QLocale::system());
        qv::UseQtTranslation(language);
        QMessageBox::critical(nullptr, QStringLiteral("quorvex"), qv::DescribeStoreError(error, language));
        return 4;
    }

    const int storeLanguage = store->language();
    const int language = storeLanguage >= 1 && storeLanguage <= 3 ? storeLanguage
                                                                  : qv::LanguageForLocale(QLocale::system());
    // A screenshot that may not be written (the store, a pipe, …) is refused before any window
    // opens; the write itself checks again.
    if (qv::FileProblem problem; !grabFile.isEmpty() && !qv::CheckOutputFile(grabFile, &problem))
        return refuseGrab(problem, language);

    qv::MainWindow window(store.get());
    new qv::AppServices(window);
    window.show();
    if (!grabFile.isEmpty()) {
        QTimer::singleShot(1500, &window, [&window, grabFile, language] {
            const QImage shot = window.screen()->grabWindow(0).toImage();
            qv::FileProblem problem;
            QApplication::exit(qv::WritePictureFile(grabFile, shot, &problem, grabFormat(grabFile))
                                   ? 0
                                   : refuseGrab(problem, language));
        });
    }
    return app.exec();
}
