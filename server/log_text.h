#pragma once

#include <QByteArray>
#include <QStringView>

namespace karvo::server {

// Text from outside (paths, e-mail addresses, names, error texts) made safe for one log or
// console line: control characters, line and paragraph separators and the direction
// overrides become visible escapes (\n, \x1b, \u{2028}), and a backslash is doubled so
// that an escape can never be forged. The result is UTF-8.
QByteArray printable(QStringView text);
QByteArray printable(const char *utf8);

} // namespace karvo::server
