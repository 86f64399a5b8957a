/*
 * Routes every message box, question, input box and file dialog through one process-wide Seam of
 * presets. A test sets a preset before the call; the next matching call consumes it with
 * std::exchange and returns it without showing anything, so each preset answers exactly one call.
 * The texts of boxes, questions and input labels are appended to `shown` until takeShown collects
 * them; file dialogs record nothing. Silent mode affects only information and warning boxes.
 */
#include "messages.h"

#include <QFileDialog>
#include <QInputDialog>

#include <optional>

namespace qv {

namespace {

// One `fileName` serves the open, save and folder dialogs alike: whichever of them is called first
// consumes it.
struct Seam
{
    std::optional<QMessageBox::StandardButton> answer;
    std::optional<std::pair<QString, bool>> input;
    std::optional<QString> fileName;
    bool silent = false;
    QStringList shown;
};

Seam& seam()
{
    static Seam s;
    return s;
}

QString titleOr(const QString& title) { return title.isEmpty() ? QStringLiteral("quorvex") : title; }

void show(QWidget* parent, QMessageBox::Icon icon, const QString& text, const QString& title)
{
    // The text is recorded before the silent check, so a silent test still sees what would have
    // been shown.
    seam().shown.append(text);
    if (seam().silent)
        return;
    QMessageBox box(icon, titleOr(title), text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace

void Messages::information(QWidget* parent, const QString& text, const QString& title)
{
    show(parent, QMessageBox::Information, text, title);
}

void Messages::warning(QWidget* parent, const QString& text, const QString& title)
{
    show(parent, QMessageBox::Warning, text, title);
}

QMessageBox::StandardButton Messages::question(QWidget* parent, const QString& text,
                                               QMessageBox::StandardButtons buttons, QMessageBox::Icon icon,
                                               const QString& title)
{
    seam().shown.append(text);
    // Reading the preset also clears it, so a second question shows a real box. Questions ignore
    // silent mode.
    if (auto answer = std::exchange(seam().answer, std::nullopt))
        return *answer;
    QMessageBox box(icon, titleOr(title), text, buttons, parent);
    // exec returns the value of the standard button pressed, which is cast back to the enum.
    return QMessageBox::StandardButton(box.exec());
}

bool Messages::input(QWidget* parent, const QString& title, const QString& label, QString* value)
{
    seam().shown.append(label);
    // A preset with accepted false leaves *value untouched and returns false, like a cancelled
    // box.
    if (auto preset = std::exchange(seam().input, std::nullopt)) {
        if (preset->second)
            *value = preset->first;
        return preset->second;
    }
    bool ok = false;
    // *value is the field's initial text; it is replaced only when the operator presses OK.
    const QString typed = QInputDialog::getText(parent, titleOr(title), label, QLineEdit::Normal, *value, &ok);
    if (ok)
        *value = typed;
    return ok;
}

QString Messages::openFileName(QWidget* parent, const QString& caption, const QString& filter)
{
    // An empty preset comes back empty, which callers take as a cancelled dialog.
    if (auto preset = std::exchange(seam().fileName, std::nullopt))
        return *preset;
    return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}

QString Messages::saveFileName(QWidget* parent, const QString& caption, const QString& filter)
{
    if (auto preset = std::exchange(seam().fileName, std::nullopt))
        return *preset;
    return QFileDialog::getSaveFileName(parent, caption, QString(), filter);
}

QString Messages::folderName(QWidget* parent, const QString& caption)
{
    if (auto preset = std::exchange(seam().fileName, std::nullopt))
        return *preset;
    return QFileDialog::getExistingDirectory(parent, caption);
}

void Messages::setNextFileName(const QString& path) { seam().fileName = path; }

void Messages::setNextAnswer(QMessageBox::StandardButton button) { seam().answer = button; }

void Messages::setNextInput(const QString& value, bool accepted) { seam().input = std::make_pair(value, accepted); }

void Messages::setSilent(bool silent) { seam().silent = silent; }

// Returns the record and leaves an empty list in its place.
QStringList Messages::takeShown() { return std::exchange(seam().shown, {}); }

} // namespace qv
