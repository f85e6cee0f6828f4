#pragma once

#include <QCoroTask>

namespace karvo {

class MethodChannels;

// The number of overdue tasks on the app's icon, set through the host's dock-badge channel.
class DockBadgeService {
public:
    // channels may be null (no host): setBadge then does nothing.
    explicit DockBadgeService(MethodChannels *channels = nullptr);

    // Sends "setBadge" with {"count": count} and waits for the answer. Never fails: an error
    // answer, a missing handler or a broken channel leaves the badge as it is.
    QCoro::Task<void> setBadge(int count);

private:
    MethodChannels *m_channels;
};

} // namespace karvo
