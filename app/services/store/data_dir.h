#pragma once

#include <QString>

namespace karvo {

// The directory of the store files: KARVO_DATA_DIR when set and not empty, otherwise the
// user's data location ("~/.local/share/karvo"). Empty when neither can be found.
QString defaultDataDir();

// Creates dir (and its parents) when missing, the directory itself with mode 0700. An
// existing directory keeps its mode; a warning goes to the console when other users may
// read or write it. Throws StoreError when dir is empty, is not a directory or cannot be
// written.
void ensurePrivateDir(const QString &dir);

// Makes a directory entry (a created or renamed file) durable.
void syncDir(const QString &dir);

} // namespace karvo
