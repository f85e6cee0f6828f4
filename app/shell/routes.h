#pragma once

#include "config/settings.h"
#include "providers/app_context.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace karvo {

class AuthProvider;
class Theme;
class TrayService;
class UrlLauncher;

// What a routed page is built from: the shared state, the theme in effect and the desktop
// services the pages use. The page reads its language with uiLanguageOf().
struct ViewEnv {
    AppContext context;
    const Theme &theme;
    TrayService &tray;
    // Opens the https links the app builds; may be null (links then do nothing).
    UrlLauncher *urlLauncher = nullptr;
    // The server setting ("host" or "host:port"), for links to the product's web pages.
    QString serverHost;
    // The end of the made-up addresses the server gives accounts without an e-mail.
    QString placeholderSuffix = QString::fromLatin1(Settings::kDefaultPlaceholderSuffix);
};

struct Route {
    QString path;
    // Creates the page afresh each time the route is entered.
    std::function<QWidget *(const ViewEnv &env, QWidget *parent)> build;
};

inline const QString kLoginPath = QStringLiteral("/login");
inline const QString kHomePath = QStringLiteral("/");

// The route table and the current location. Every navigation passes the redirect rule, and
// the rule is applied again to the current location whenever the session state notifies.
class AppRouter : public QObject {
    Q_OBJECT
public:
    AppRouter(AuthProvider &auth, QList<Route> routes, QObject *parent = nullptr);
    ~AppRouter() override;

    const QString &location() const { return m_location; }
    const QList<Route> &routes() const { return m_routes; }
    // The route of path, or null.
    const Route *route(const QString &path) const;

    // Goes to target after the redirect rule; an unknown path counts as "/".
    void go(const QString &target);

    // Where a navigation to target ends: without a session everything leads to "/login";
    // with one, "/login" leads to "/" unless an e-mail verification code is awaited.
    static QString redirect(const QString &target, bool loggedIn, bool pendingEmailVerification);

Q_SIGNALS:
    void locationChanged(const QString &location);

private:
    void _reevaluate();

    AuthProvider &m_auth;
    QList<Route> m_routes;
    QString m_location;
};

// The two routes ("/login": the login screen, "/": the home screen), starting at "/".
std::unique_ptr<AppRouter> buildRouter(AuthProvider &authProvider);

} // namespace karvo
