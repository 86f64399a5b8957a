#include "cli.h"

#include "card/virtualcardtransport.h"

#include <QGuiApplication>
#include <QStringDecoder>

#include <cstdio>

int main(int argc, char* argv[])
{
    // A name or text that is not UTF-8 would reach the store as U+FFFD and could then match, or be
    // mistaken for, another name: refuse it before anything is opened.
    for (int i = 1; i < argc; ++i) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString decoded = utf8(QByteArrayView(argv[i]));
        if (utf8.hasError()) {
            std::fprintf(stderr, "quorvex-cli: argument %d is not valid UTF-8\n", i);
            return 2;
        }
    }
    // Pages are laid out and drawn with real fonts, which needs a GUI application; the tool never
    // opens a window, so it runs on the offscreen platform unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvex"));
    // `--port virtual` reaches a card inside this process.
    qv::InstallVirtualCard();
    QTextStream out(stdout);
    QTextStream err(stderr);
    return qv::cli::Run(QCoreApplication::arguments().mid(1), out, err);
}
