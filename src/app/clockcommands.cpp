#include "clockcommands.h"
#include "actionnames.h"

#include "admin/ui/clockdialog.h"
#include "app/appservices.h"
#include "app/mainform.h"
#include "store/uitext.h"
#include "ui/messages.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>

namespace qv {

void WireClock(AppServices& services)
{
    MainWindow& main = services.main();
    auto* time = new ClockDialog(main.store(), services.link(), main.language(), &main);
    main.adoptForm(time);
    // The table's texts reach a dialog adopted after the first showing at once; its own follow.
    time->setLanguage(main.language());
    QObject::connect(&main, &MainWindow::languageChanged, time, &ClockDialog::setLanguage);
    // Its sending buttons empty the reply pane that the card's confirmation fills again.
    QObject::connect(time, &ClockDialog::replyPaneCleared, main.replyPane, &QLabel::clear);

    if (!time->catalogueRead()) {
        // The dialog is made at start-up, before anything is open to lose: the application ends
        // as soon as its event loop runs.
        Messages::information(&main, UiText("clock.catalogueUnreadable", main.language()));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
        return;
    }

    if (QAction* clockCommand = main.command(action::Clock)) {
        QObject::connect(clockCommand, &QAction::triggered, time, [time] {
            time->show();
            time->raise();
            time->activateWindow();
        });
        clockCommand->setEnabled(true);
    }
}

} // namespace qv
