#pragma once

#include <QString>

namespace qv {

// Where the project store lives: an explicit path wins, then $QUORVEX_STORE, then "set.qvd"
// beside the executable when that folder is writable and not an installed system's bin folder
// (a portable install or a build), else the user's data folder ($XDG_DATA_HOME/quorvex/set.qvd).
QString ResolveStorePath(const QString& explicitPath = {});
// The same for an executable in `exeDir`.
QString ResolveStorePath(const QString& explicitPath, const QString& exeDir);

// Whether `exeDir` is the bin folder of an installation (share/quorvex beside it).
bool IsInstalledLayout(const QString& exeDir);

// The working folders "tmp" and "temp" beside the store.
QString WorkFolder(const QString& storePath, const QString& name);

} // namespace qv
