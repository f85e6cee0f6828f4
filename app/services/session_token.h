#pragma once

#include <QString>

#include <optional>

namespace karvo {

class StorageService;

// A session token goes into the "Authorization" header and the WebSocket address, so it is
// used only when it is one run of visible ASCII (0x21-0x7E): a line break, space or other
// character could end the header early, add another one or change the address. A stored
// token of any other shape counts as no token.
bool isUsableToken(const QString &token);

// The stored session token when it is usable, otherwise nullopt.
std::optional<QString> sessionToken(const StorageService &storage);

} // namespace karvo
