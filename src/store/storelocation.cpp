#include "storelocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace qv {

QString ResolveStorePath(const QString& explicitPath)
{
    return ResolveStorePath(explicitPath, QCoreApplication::applicationDirPath());
}

bool IsInstalledLayout(const QString& exeDir)
{
    return !exeDir.isEmpty() && QFileInfo(QDir(exeDir).filePath(QStringLiteral("../share/quorvex"))).isDir();
}

QString ResolveStorePath(const QString& explicitPath, const QString& exeDir)
{
    if (!explicitPath.isEmpty())
        return QFileInfo(explicitPath).absoluteFilePath();
    const QString fromEnv = qEnvironmentVariable("QUORVEX_STORE");
    if (!fromEnv.isEmpty())
        return QFileInfo(fromEnv).absoluteFilePath();

    // An installed program shares its folder with every other program of the system: even where
    // it could write there (run as root), the store belongs to the user.
    const QFileInfo dirInfo(exeDir);
    if (!exeDir.isEmpty() && dirInfo.isDir() && dirInfo.isWritable() && !IsInstalledLayout(exeDir))
        return QDir(exeDir).filePath(QStringLiteral("set.qvd"));

    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty())
        data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(data).filePath(QStringLiteral("quorvex/set.qvd"));
}

QString WorkFolder(const QString& storePath, const QString& name)
{
    const QDir dir = QFileInfo(storePath).absoluteDir();
    dir.mkpath(name);
    return dir.filePath(name);
}

} // namespace qv
