#include "cli.h"

#include "card/virtualcardtransport.h"

#include <QGuiApplication>
#include <QStringDecoder>

#include <cstdio>
#include <memory>

int main(int argc, char* argv[])
{
    // A name or text that is not UTF-8 would reach the store as U+FFFD and could then match, or be
    // mistaken for, another name: refuse it before anything is opened.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        arguments << utf8(QByteArrayView(argv[i]));
        if (utf8.hasError()) {
            std::fprintf(stderr, "quorvex-cli: argument %d is not valid UTF-8\n", i);
            return 2;
        }
    }
    // Pages are laid out and drawn with real fonts, which needs a GUI application; the tool never
    // opens a window, so it runs on the offscreen platform unless told otherwise. What needs no
    // fonts starts without it (a platform plugin and the font configuration cost tens of ms).
    std::unique_ptr<QCoreApplication> app;
    if (qv::cli::NeedsGuiApplication(arguments)) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("quorvex"));
    // `--port virtual` reaches a card inside this process.
    qv::InstallVirtualCard();
    QTextStream out(stdout);
    QTextStream err(stderr);
    return qv::cli::Run(QCoreApplication::arguments().mid(1), out, err);
}
