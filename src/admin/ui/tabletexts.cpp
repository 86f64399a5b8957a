/*
 * Applies one window's rows of the language table to a form.
 */
#include "tabletexts.h"

#include "store/languagetable.h"
#include "store/projectstore.h"

#include <QWidget>

namespace qv {

void ApplyTableTexts(QWidget* form, const WindowTexts& table, ProjectStore* store, int language)
{
    if (!store)
        return;
    // Without a store nothing changes; languages outside 1 to 3 read as 1.
    ApplyWindowTexts(form, table, store->texts(MainTextWindow(), language >= 1 && language <= 3 ? language : 1));
}

} // namespace qv
