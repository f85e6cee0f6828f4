/*
 * Reads the stored session token and hands it on only when it is non-empty and made wholly of
 * visible ASCII; anything else counts as no token.
 */
#include "services/session_token.h"

#include "services/store/storage_service.h"

#include <algorithm>

namespace karvo {

bool isUsableToken(const QString &token)
{
    return !token.isEmpty() && std::all_of(token.cbegin(), token.cend(), [](QChar c) {
        // Each UTF-16 unit is tested, so any non-ASCII character fails, surrogate halves included.
        return c.unicode() >= 0x21 && c.unicode() <= 0x7E;
    });
}

std::optional<QString> sessionToken(const StorageService &storage)
{
    std::optional<QString> token = storage.token();
    if (!token || !isUsableToken(*token))
        return std::nullopt;
    return token;
}

} // namespace karvo
