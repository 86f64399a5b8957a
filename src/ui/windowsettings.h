#pragma once

#include <QString>

#include <memory>

class QDialog;
class QMainWindow;
class QSettings;
class QSplitter;
class QWidget;

namespace qv {

// Where the window layout is remembered between runs: one INI file per user in the user's
// configuration folder (quorvex/quorvex.ini there), not in the project store. A store is copied to
// other machines and kept beside a portable install; window sizes belong to this user's screen.
// Nothing is read or written until a file is chosen: the application chooses the user's file when
// it starts, tests a temporary one (or none, and every window opens at its first size).
namespace WindowSettings {

QString DefaultFile();
void SetFile(const QString& path); // empty: nothing is remembered
QString File();
// The settings, or null while no file is chosen.
std::unique_ptr<QSettings> Open();

// The main window's geometry (with its maximised state) and the width of the side panel.
// True when a remembered geometry was put back.
bool RestoreMainWindow(QMainWindow* window, QSplitter* split);
void SaveMainWindow(QMainWindow* window, QSplitter* split);

// Gives the dialog the size it had when it was last put away and remembers it each time it is put
// away again. Dialogs of a fixed size are left alone.
void KeepDialogSize(QDialog* dialog);
// Shrinks a window larger than its screen's free area to fit, and moves it back inside. Before the
// window is shown its frame is not known yet: call it again once it is.
void FitIntoScreen(QWidget* window);
void SaveDialogSize(QDialog* dialog);

} // namespace WindowSettings

} // namespace qv
