#pragma once

#include "platform/deep_link_service.h"
#include "platform/listener_list.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace karvo {

// One running instance per data directory. The first instance listens on a local socket in
// the user's runtime directory (owner-only); a later launch hands its karvo: link, or a
// request to show the window, to it and exits. Links that launched this instance come from
// its command line.
class SingleInstanceLinks final : public QObject, public DeepLinkService {
    Q_OBJECT
public:
    static constexpr auto kScheme = "karvo";

    // The first karvo: link among the arguments (the desktop file passes it as %u).
    static std::optional<QUrl> linkFromArguments(const QStringList &arguments);
    // The socket name of the instance that uses dataDir.
    static QString socketName(const QString &dataDir);
    // Passes link (or, without one, a request to show the window) to the instance listening
    // on name. False when none answers within timeoutMs. Blocks: for start-up only.
    static bool forwardToRunning(const QString &name, const std::optional<QUrl> &link,
                                 int timeoutMs = 3000);

    SingleInstanceLinks(std::optional<QUrl> launchLink, QObject *parent = nullptr);
    ~SingleInstanceLinks() override;

    // Starts answering later launches. False when the socket cannot be set up; the app then
    // runs without it.
    bool listen(const QString &name);
    // Called when a later launch without a link asks for the window.
    void setShowHandler(std::function<void()> handler) { m_showHandler = std::move(handler); }

    QCoro::Task<std::optional<QUrl>> initialLink() override;
    std::unique_ptr<Subscription> subscribe(std::function<void(QUrl)> fn) override;

private:
    void _onConnection();
    void _onReadyRead(QLocalSocket *socket);

    std::optional<QUrl> m_launchLink;
    std::unique_ptr<QLocalServer> m_server;
    std::function<void()> m_showHandler;
    ListenerList<QUrl> m_links;
};

} // namespace karvo
