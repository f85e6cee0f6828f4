#pragma once

#include <QString>

namespace karvo {

// Text from the server made fit for one line of a desktop surface (a notification, a tray
// menu item): line breaks and tabs become spaces, other control characters and the
// direction overrides and isolates (which can make a title read backwards or hide part of
// it) are dropped, and runs of spaces become one.
QString plainLine(const QString &text);

} // namespace karvo
