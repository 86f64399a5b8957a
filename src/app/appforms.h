#pragma once

namespace qv {

class MainWindow;

// Creates every dialog of the application, once, with the main window as parent, in the order
// they have always been created. Commands only show them afterwards.
void CreateForms(MainWindow& main);

} // namespace qv
