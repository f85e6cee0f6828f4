#pragma once

#include <QString>
#include <QStringList>

namespace karvo::server {

// `karvo-server admin ...`: operations on the database of a data dir, for the operator.
// args starts after "admin". Returns the process exit code; prints to stdout/stderr.
int runAdminCommand(const QStringList &args, const QString &dataDir);

} // namespace karvo::server
