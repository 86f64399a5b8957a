#include "cli.h"

#include "card/virtualcardtransport.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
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
