#include "windowsettings.h"

#include "store/storefiles.h"

#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QMainWindow>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>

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

void RestoreMainWindow(QMainWindow* window, QSplitter* split)
{
    const auto settings = Open();
    if (!settings)
        return;
    window->restoreGeometry(settings->value(QStringLiteral("MainWindow/geometry")).toByteArray());
    bool ok = false;
    const int panel = settings->value(QStringLiteral("MainWindow/panelWidth")).toInt(&ok);
    if (ok && panel > 0) {
        const QList<int> sizes = split->sizes();
        const int total = std::max(sizes.value(0) + sizes.value(1), panel + 1);
        split->setSizes({panel, total - panel});
    }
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

void KeepDialogSize(QDialog* dialog)
{
    if (dialog->objectName().isEmpty() || dialog->findChild<QObject*>(SizeKeeper::name(), Qt::FindDirectChildrenOnly))
        return;
    if (const auto settings = Open(); settings && resizable(dialog)) {
        const QSize size = settings->value(dialogKey(dialog)).toSize();
        // The layout still widens a size too small for the texts of another language.
        if (size.isValid() && !size.isEmpty())
            dialog->resize(size);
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
