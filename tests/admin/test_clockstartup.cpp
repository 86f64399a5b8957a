// A store whose effect catalogue cannot be read: the application says so as it starts and ends.
// A program of its own, since ending the application ends every event loop that follows.
#include "admin/ui/clockdialog.h"
#include "app/appservices.h"
#include "app/mainform.h"
#include "app/mainformfixture.h"
#include "store/uitext.h"
#include "ui/messages.h"

#include <QAction>
#include <QEventLoop>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>

using namespace qv;

class TestClockStartup : public QObject
{
    Q_OBJECT
private slots:
    void anUnreadableCatalogueEndsTheApplication();
};

void TestClockStartup::anUnreadableCatalogueEndsTheApplication()
{
    qvtest::MainFixture app(3);
    // Another hand breaks the catalogue under the running store.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("breaker"));
        db.setDatabaseName(app.f.path());
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("DROP TABLE \"方式\"")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("breaker"));
    Messages::setSilent(true);
    Messages::takeShown();
    app.main = std::make_unique<MainWindow>(app.f.store.get());
    new AppServices(*app.main);
    QCOMPARE(Messages::takeShown(), QStringList{UiText("clock.catalogueUnreadable", 3)});
    auto* dialog = app.main->form<ClockDialog>(QStringLiteral("TTimeF"));
    QVERIFY(dialog);
    QVERIFY(!dialog->catalogueRead());
    // Nothing to send the clock display with, nothing to open it from.
    QVERIFY(!dialog->sendDisplayButton->isEnabled());
    QVERIFY(!app.main->command(QStringLiteral("DateView"))->isEnabled());

    // The application's loop, once it runs, ends with a failure.
    QEventLoop loop;
    QTimer::singleShot(5000, &loop, [&loop] { loop.exit(0); });
    QCOMPARE(loop.exec(), 1);
}

QTEST_MAIN(TestClockStartup)
#include "test_clockstartup.moc"
