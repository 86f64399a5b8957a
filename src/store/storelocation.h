#pragma once

#include <QString>

namespace qv {

// Where the project store lives: an explicit path wins, then $QUORVEX_STORE, then "set.qvd"
// beside the executable when that folder is writable (a portable install), else the user's data
// folder ($XDG_DATA_HOME/quorvex/set.qvd).
QString ResolveStorePath(const QString& explicitPath = {});

// The working folders "tmp" and "temp" beside the store.
QString WorkFolder(const QString& storePath, const QString& name);

} // namespace qv
