/*
 * Declares the UrlLauncher that hands URLs to the desktop's default handler.
 */
#pragma once

#include "platform/url_launcher.h"

namespace karvo {

class DesktopUrlLauncher final : public UrlLauncher {
public:
    bool openUrl(const QUrl &url) override;
};

} // namespace karvo
