#pragma once

#include "platform/dock_badge.h"
#include "platform/method_channel.h"

namespace karvo {

// The host's own channel: "setBadge" with {"count": integer} sets the number on the app's
// icon (a count below 1 removes it); other methods are not implemented; malformed
// arguments get the "BAD_ARGS" error and leave the badge as it was.
inline constexpr auto kDockBadgeChannel = "karvo/dock_badge";

MethodResponse handleDockBadgeCall(const QString &method, const QCborValue &arguments,
                                   DockBadge &badge);
// Answers the channel on channels for as long as badge lives.
void installDockBadgeChannel(MethodChannels &channels, DockBadge &badge);

} // namespace karvo
