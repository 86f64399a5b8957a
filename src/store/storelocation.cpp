#include "storelocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace qv {

QString ResolveStorePath(const QString& explicitPath)
{
    if (!explicitPath.isEmpty())
        return QFileInfo(explicitPath).absoluteFilePath();
    const QString fromEnv = qEnvironmentVariable("QUORVEX_STORE");
    if (!fromEnv.isEmpty())
        return QFileInfo(fromEnv).absoluteFilePath();

    const QString exeDir = QCoreApplication::applicationDirPath();
    const QFileInfo dirInfo(exeDir);
    if (!exeDir.isEmpty() && dirInfo.isDir() && dirInfo.isWritable())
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
