#include "removabledrives.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace qv {

namespace {

bool readsOne(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(8).trimmed() == "1";
}

} // namespace

bool IsRemovableDevice(const QString& device, const QString& sysBlock)
{
    // /dev/disk/by-label/STICK and the like are links to the device node.
    const QString real = QFileInfo(device).canonicalFilePath();
    const QString node = QFileInfo(real.isEmpty() ? device : real).fileName();
    if (node.isEmpty())
        return false;
    const QString entry = QDir(sysBlock).filePath(node);
    const QString described = QFileInfo(entry).canonicalFilePath();
    if (described.isEmpty())
        return false;
    // A partition's flag lives on the disk that holds it, one folder up.
    const QString disk =
        QFile::exists(described + QStringLiteral("/partition")) ? QFileInfo(described).absolutePath() : described;
    return readsOne(disk + QStringLiteral("/removable")) || described.contains(QStringLiteral("/usb"));
}

QList<RemovableDrive> ListRemovableDrives()
{
    QList<RemovableDrive> drives;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady())
            continue;
#ifdef Q_OS_WIN
        // Drive letters, named by the letter as Explorer lists them.
        const QString root = volume.rootPath();
        const std::wstring native = QDir::toNativeSeparators(root).toStdWString();
        if (GetDriveTypeW(native.c_str()) == DRIVE_REMOVABLE)
            drives.append({root, root.left(2)});
#else
        const QString device = QString::fromLocal8Bit(volume.device());
        if (!device.startsWith(u'/') || !IsRemovableDevice(device))
            continue;
        drives.append({volume.rootPath(), volume.name().isEmpty() ? volume.rootPath() : volume.name()});
#endif
    }
    return drives;
}

} // namespace qv
