/*
 * Passes a URL to the desktop's default handler only after isOpenable accepts it, otherwise
 * returns false.
 */
#include "desktop_url_launcher.h"

#include <QDesktopServices>

namespace karvo {

bool DesktopUrlLauncher::openUrl(const QUrl &url)
{
    if (!isOpenable(url))
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace karvo
