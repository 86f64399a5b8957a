#include "appforms.h"

#include "mainform.h"
#include "namingdialogs.h"
#include "settingsdialogs.h"

namespace qv {

void CreateForms(MainWindow& main)
{
    // Each window's objectName is its form name: the language table and the tests reach it by it.
    main.aboutDialog = new AboutDialog(&main);
    main.newCardDialog = new NewCardDialog(main.store(), &main);
    main.newGroupDialog = new NewGroupDialog(main.store(), &main);
    main.settingsDialog = new SoftwareSettingsDialog(main.store(), &main);
    main.renameDialog = new RenameDialog(main.store(), &main);
    // Windows of the editors, encoders, link and administration are adopted here, in this order,
    // as they are built: preview, Thardsetf, trace, Tcommuf, Tdelmsgf, Tsetidf, Tsendallf, table
    // dialog, TAlarmf, TTimeF (each: main.adoptForm(new Form(..., &main))).
    main.accessCodeDialog = new AccessCodeDialog(main.store(), &main);
    // Then Tlightsetf, Tautodownf, Tudiskf.
}

} // namespace qv
