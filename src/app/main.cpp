#include "mainform.h"
#include "projectstore.h"
#include "storelocation.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quorvex"));
    QApplication::setApplicationVersion(QStringLiteral(QUORVEX_VERSION));

    QString explicitStore;
    const QStringList args = QApplication::arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--store"));
    if (at >= 0 && at + 1 < args.size())
        explicitStore = args.at(at + 1);

    qv::StoreError error;
    auto store = qv::ProjectStore::Open(qv::ResolveStorePath(explicitStore), &error);
    if (!store) {
        QMessageBox::critical(nullptr, QStringLiteral("quorvex"),
                              qv::DescribeStoreError(error, qv::LanguageForLocale(QLocale::system())));
        return 4;
    }

    qv::TMainForm window(store.get());
    window.show();
    return app.exec();
}
