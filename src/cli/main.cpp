#include "cli.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvex"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    return qv::cli::Run(QCoreApplication::arguments().mid(1), out, err);
}
