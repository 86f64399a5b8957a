#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace qv {

// Every message box, question and input box of the application goes through here, so that a
// test can answer it in advance instead of blocking on a modal window.
class Messages
{
public:
    static void information(QWidget* parent, const QString& text, const QString& title = {});
    static void warning(QWidget* parent, const QString& text, const QString& title = {});
    // OK/Cancel (or the given buttons); returns the button pressed.
    static QMessageBox::StandardButton question(QWidget* parent, const QString& text,
                                                QMessageBox::StandardButtons buttons = QMessageBox::Ok |
                                                                                       QMessageBox::Cancel,
                                                QMessageBox::Icon icon = QMessageBox::Warning,
                                                const QString& title = {});
    // Returns false when cancelled; `value` holds the text typed.
    static bool input(QWidget* parent, const QString& title, const QString& label, QString* value);

    // File dialogs; an empty result means cancelled.
    static QString openFileName(QWidget* parent, const QString& caption, const QString& filter);
    static QString saveFileName(QWidget* parent, const QString& caption, const QString& filter);
    // A folder chosen by the operator (the next file name set for tests answers it too).
    static QString folderName(QWidget* parent, const QString& caption);

    // ---- test seam
    // The next file dialog returns `path` (empty: cancelled) without showing anything.
    static void setNextFileName(const QString& path);
    // The next question answers `button` without showing anything.
    static void setNextAnswer(QMessageBox::StandardButton button);
    // The next input box returns `value` (or is cancelled) without showing anything.
    static void setNextInput(const QString& value, bool accepted = true);
    // When on, information and warning boxes are recorded instead of shown.
    static void setSilent(bool silent);
    // Texts shown (or recorded) since the last call, oldest first; clears the record.
    static QStringList takeShown();
};

} // namespace qv
