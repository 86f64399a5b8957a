/*
 * Builds the power-schedule and alarm-text dialogs once and ties them to the main window. Each
 * dialog gets the store, the link and the current language, is adopted by the main window and
 * follows its later language changes. The two toolbar actions only open the dialogs. Each action
 * is connected and enabled only when the main window has that command.
 */
#include "powercommands.h"
#include "actionnames.h"

#include "admin/ui/alarmdialog.h"
#include "admin/ui/powerdialog.h"
#include "app/appservices.h"
#include "app/mainform.h"

#include <QAction>
#include <QLabel>
#include <QTreeWidgetItem>

namespace qv {

namespace {

// The card of the selected node (itself, or the card a program or page node belongs to).
QTreeWidgetItem* SelectedCard(const MainWindow& main)
{
    QTreeWidgetItem* node = main.selectedCardNode();
    // Anything other than a card node gives null, so the power command then does nothing.
    return node && MainWindow::nodeKind(node) == MainWindow::CardNode ? node : nullptr;
}

} // namespace

void WirePowerAndAlarm(AppServices& services)
{
    MainWindow& main = services.main();
    // The main window is the parent, so Qt deletes the dialog along with it.
    auto* power = new PowerScheduleDialog(main.store(), services.link(), main.language(), &main);
    main.adoptForm(power);
    auto* alarm = new AlarmTextDialog(main.store(), services.link(), main.language(), &main);
    main.adoptForm(alarm);
    QObject::connect(&main, &MainWindow::languageChanged, power, &PowerScheduleDialog::setLanguage);
    QObject::connect(&main, &MainWindow::languageChanged, alarm, &AlarmTextDialog::setLanguage);
    // "发送" empties the reply pane that the card's confirmation fills again.
    QObject::connect(power, &PowerScheduleDialog::replyPaneCleared, main.replyPane, &QLabel::clear);

    if (QAction* powerScheduleCommand = main.command(action::PowerSchedule)) {
        // The dialog is the context object, so the connection goes away with it. It is opened with
        // the card's id and its column-0 caption.
        QObject::connect(powerScheduleCommand, &QAction::triggered, power, [&main, power] {
            if (QTreeWidgetItem* card = SelectedCard(main))
                power->openFor(MainWindow::nodeId(card), card->text(0));
        });
        powerScheduleCommand->setEnabled(true);
    }
    if (QAction* alarmTextCommand = main.command(action::AlarmTexts)) {
        QObject::connect(alarmTextCommand, &QAction::triggered, alarm, [&main, alarm] {
            // The code is asked at every trigger; a refusal leaves the dialog closed.
            if (main.AskAccessCode())
                alarm->openDialog();
        });
        alarmTextCommand->setEnabled(true);
    }
}

} // namespace qv
