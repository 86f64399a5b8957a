#pragma once

namespace qv {

class TMainForm;

// Creates every dialog of the application, once, with the main window as parent, in the order
// they have always been created. Commands only show them afterwards.
void CreateForms(TMainForm& main);

} // namespace qv
