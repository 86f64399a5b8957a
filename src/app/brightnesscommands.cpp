#include "brightnesscommands.h"
#include "actionnames.h"

#include "admin/ui/brightnessdialog.h"
#include "app/appservices.h"
#include "app/mainform.h"

#include <QAction>
#include <QLabel>

namespace qv {

void WireBrightness(AppServices& services)
{
    MainWindow& main = services.main();
    auto* light = new BrightnessDialog(main.store(), services.link(), main.language(), &main);
    main.adoptForm(light);
    QObject::connect(&main, &MainWindow::languageChanged, light, &BrightnessDialog::setLanguage);
    // Sending empties the reply pane that the card's confirmation fills again.
    QObject::connect(light, &BrightnessDialog::replyPaneCleared, main.replyPane, &QLabel::clear);

    // The setting is the card's, not a tree node's: the command needs no selection.
    if (QAction* brightnessCommand = main.command(action::Brightness)) {
        QObject::connect(brightnessCommand, &QAction::triggered, light, [light] {
            light->show();
            light->raise();
            light->activateWindow();
        });
        brightnessCommand->setEnabled(true);
    }
}

} // namespace qv
