#pragma once

#include <QUrl>

namespace karvo {

// Opens links in the user's browser. Only http and https links are opened.
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;

    // False when the link is refused (another scheme) or no browser could be started.
    virtual bool openUrl(const QUrl &url) = 0;

    static bool isOpenable(const QUrl &url)
    {
        return url.isValid() &&
               (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")) &&
               !url.host().isEmpty();
    }
};

} // namespace karvo
