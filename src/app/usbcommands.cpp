/*
 * Builds one USB export wizard for the main window and wires it to language changes and to both
 * USB commands, which share that single wizard. The wizard is opened only when the selected node
 * is a card node, and re-lists programs on a language change only once a card has been chosen.
 */
#include "usbcommands.h"
#include "actionnames.h"

#include "admin/ui/usbwizard.h"
#include "app/appservices.h"
#include "app/mainform.h"

#include <QAction>
#include <QTreeWidgetItem>

namespace qv {

void WireUsbExport(AppServices& services)
{
    MainWindow& main = services.main();
    auto* wizard = new UsbExportWizard(main.store(), main.language(), &main);
    wizard->setWindowFlag(Qt::Window);
    main.adoptForm(wizard);
    QObject::connect(&main, &MainWindow::languageChanged, wizard, [&main, wizard](int language) {
        wizard->setLanguage(language);
        if (wizard->currentCardId >= 0)
            wizard->listPrograms(main.FramesWord());
    });
    for (const QString& name : {action::SaveToUsb, action::SendToUsb}) {
        QAction* a = main.command(name);
        // A missing action is skipped so that the other one is still wired and enabled.
        if (!a)
            continue;
        QObject::connect(a, &QAction::triggered, wizard, [&main, wizard] {
            // A program or page node stands for its card.
            QTreeWidgetItem* node = main.selectedCardNode();
            if (node && MainWindow::nodeKind(node) == MainWindow::CardNode)
                wizard->openFor(MainWindow::nodeId(node), main.FramesWord());
        });
        a->setEnabled(true);
    }
}

} // namespace qv
