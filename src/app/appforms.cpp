#include "appforms.h"

#include "mainform.h"
#include "namingdialogs.h"
#include "settingsdialogs.h"

namespace qv {

void CreateForms(TMainForm& main)
{
    // Each window's objectName is its form name: the language table and the tests reach it by it.
    main.AboutBox = new TAboutBox(&main);
    main.Ncardform = new TNcardform(main.store(), &main);
    main.ngpform = new Tngpform(main.store(), &main);
    main.setform = new Tsetform(main.store(), &main);
    main.hintform = new Thintform(main.store(), &main);
    // Windows of the editors, encoders, link and administration are adopted here, in this order,
    // as they are built: preview, Thardsetf, trace, Tcommuf, Tdelmsgf, Tsetidf, Tsendallf, table
    // dialog, TAlarmf, TTimeF (each: main.adoptForm(new Form(..., &main))).
    main.passwdf = new Tpasswdf(main.store(), &main);
    // Then Tlightsetf, Tautodownf, Tudiskf.
}

} // namespace qv
