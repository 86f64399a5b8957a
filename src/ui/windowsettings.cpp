#include "windowsettings.h"

#include "store/storefiles.h"

#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>

#include <algorithm>

namespace qv::WindowSettings {

namespace {

QString& file()
{
    static QString path;
    return path;
}

QString dialogKey(const QDialog* dialog)
{
    return QStringLiteral("Dialogs/") + dialog->objectName() + QStringLiteral("/size");
}

bool resizable(const QDialog* dialog)
{
    return dialog->minimumSize() != dialog->maximumSize();
}

// Puts the size away whenever the dialog is closed (not when it is minimised with its owner).
class SizeKeeper : public QObject
{
public:
    explicit SizeKeeper(QDialog* dialog) : QObject(dialog)
    {
        setObjectName(name());
        dialog->installEventFilter(this);
    }
    static QString name() { return QStringLiteral("qvSizeKeeper"); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && !event->spontaneous())
            SaveDialogSize(static_cast<QDialog*>(watched));
        return false;
    }
};

} // namespace

QString DefaultFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("quorvex.ini"));
}

void SetFile(const QString& path)
{
    file() = path;
}

QString File()
{
    return file();
}

std::unique_ptr<QSettings> Open()
{
    if (file().isEmpty())
        return nullptr;
    // A store opened under the settings file's name (or its lock's) would be overwritten by the
    // window layout: nothing is remembered then.
    if (FindStoreFile(file()).part != StoreFilePart::None ||
        FindStoreFile(file() + QStringLiteral(".lock")).part != StoreFilePart::None)
        return nullptr;
    return std::make_unique<QSettings>(file(), QSettings::IniFormat);
}

bool RestoreMainWindow(QMainWindow* window, QSplitter* split)
{
    const auto settings = Open();
    if (!settings)
        return false;
    const bool restored = window->restoreGeometry(settings->value(QStringLiteral("MainWindow/geometry")).toByteArray());
    if (restored)
        FitIntoScreen(window);
    bool ok = false;
    const int panel = settings->value(QStringLiteral("MainWindow/panelWidth")).toInt(&ok);
    if (ok && panel > 0) {
        const QList<int> sizes = split->sizes();
        const int total = std::max(sizes.value(0) + sizes.value(1), panel + 1);
        split->setSizes({panel, total - panel});
    }
    return restored;
}

void SaveMainWindow(QMainWindow* window, QSplitter* split)
{
    const auto settings = Open();
    if (!settings)
        return;
    settings->setValue(QStringLiteral("MainWindow/geometry"), window->saveGeometry());
    settings->setValue(QStringLiteral("MainWindow/panelWidth"), split->sizes().value(0));
    // Dialogs still open when the application ends are never put away: keep their sizes now.
    for (QDialog* dialog : window->findChildren<QDialog*>(Qt::FindDirectChildrenOnly))
        if (dialog->isVisible())
            SaveDialogSize(dialog);
}

// A size remembered on a larger screen (or with a larger layout) does not fit this one: the
// window keeps what fits of it and is moved back inside.
void FitIntoScreen(QWidget* window)
{
    if (window->isMaximized() || window->isFullScreen())
        return;
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    const QSize frameExtra = window->frameGeometry().size() - window->geometry().size();
    const QSize most = (room.size() - frameExtra).expandedTo(window->minimumSize());
    if (window->width() > most.width() || window->height() > most.height())
        window->resize(window->size().boundedTo(most));
    QRect frame = window->frameGeometry();
    frame.moveLeft(std::clamp(frame.left(), room.left(), std::max(room.left(), room.right() - frame.width() + 1)));
    frame.moveTop(std::clamp(frame.top(), room.top(), std::max(room.top(), room.bottom() - frame.height() + 1)));
    if (frame.topLeft() != window->frameGeometry().topLeft())
        window->move(frame.topLeft());
}

void KeepDialogSize(QDialog* dialog)
{
    if (dialog->objectName().isEmpty() || dialog->findChild<QObject*>(SizeKeeper::name(), Qt::FindDirectChildrenOnly))
        return;
    if (const auto settings = Open(); settings && resizable(dialog)) {
        const QSize size = settings->value(dialogKey(dialog)).toSize();
        // The layout still widens a size too small for the texts of another language.
        if (size.isValid() && !size.isEmpty()) {
            dialog->resize(size);
            FitIntoScreen(dialog);
        }
    }
    new SizeKeeper(dialog);
}

void SaveDialogSize(QDialog* dialog)
{
    const auto settings = Open();
    if (settings && resizable(dialog) && !dialog->objectName().isEmpty())
        settings->setValue(dialogKey(dialog), dialog->size());
}

} // namespace qv::WindowSettings
