/*
 * Holds the route table and the current location, and builds the app's two routes. Every change of
 * location passes two checks in order: a path with no route becomes "/", and then redirect()
 * applies. This holds whether the change comes from go() or from an AuthProvider::changed
 * notification through _reevaluate(). locationChanged is emitted only when the result differs from
 * the stored location. The home route's builder creates a HomeScreen and registers one section
 * builder per Section; each builder creates its screen from the HomeScreen's env().
 */
#include "shell/routes.h"

#include "theme/theme.h"
#include "l10n/app_localizations.h"
#include "providers/auth_provider.h"
#include "screens/admin/suggestions_screen.h"
#include "screens/auth/login_screen.h"
#include "providers/fire_and_forget.h"
#include "screens/calendar/calendar_screen.h"
#include "screens/home/home_screen.h"
#include "screens/home/side_menu.h"
#include "screens/kanban/kanban_screen.h"
#include "screens/profile/profile_screen.h"
#include "screens/settings/settings_screen.h"
#include "screens/stats/stats_screen.h"
#include "screens/lists/completed_screen.h"
#include "screens/lists/important_screen.h"
#include "screens/lists/overdue_screen.h"
#include "screens/notes/notes_screen.h"
#include "screens/search/search_screen.h"
#include "screens/trash/trash_screen.h"

#include <QWidget>

namespace karvo {

// No locationChanged is emitted during construction; the starting location is read through
// location().
AppRouter::AppRouter(AuthProvider &auth, QList<Route> routes, QObject *parent)
    : QObject(parent), m_auth(auth), m_routes(std::move(routes))
{
    // The first location is "/", through the rule like every other navigation.
    m_location = redirect(kHomePath, m_auth.isLoggedIn(), m_auth.pendingEmailVerification());
    // Whenever the auth provider notifies, the rule runs again on the current location. A logout
    // while on "/" thus moves to "/login", and a finished login on "/login" moves to "/".
    connect(&m_auth, &AuthProvider::changed, this, &AppRouter::_reevaluate);
}

AppRouter::~AppRouter() = default;

// Linear search by exact string match. The pointer refers into m_routes, which is filled only by
// the constructor.
const Route *AppRouter::route(const QString &path) const
{
    for (const Route &r : m_routes) {
        if (r.path == path)
            return &r;
    }
    return nullptr;
}

QString AppRouter::redirect(const QString &target, bool loggedIn, bool pendingEmailVerification)
{
    // Without a session, every target, known or not, becomes "/login"; "/login" itself stays.
    if (!loggedIn && target != kLoginPath)
        return kLoginPath;
    // With a session, "/login" gives way to "/" only when no verification code is awaited. For
    // example, ("/login", true, true) stays on "/login".
    if (loggedIn && target == kLoginPath && !pendingEmailVerification)
        return kHomePath;
    return target;
}

void AppRouter::go(const QString &target)
{
    // Unknown paths fall back to "/" before the rule. So go("/missing") ends at "/login" without a
    // session and at "/" with one.
    const QString known = route(target) ? target : kHomePath;
    const QString next = redirect(known, m_auth.isLoggedIn(), m_auth.pendingEmailVerification());
    // Navigations and auth notifications that leave the location unchanged return here, so they
    // never re-emit locationChanged.
    if (next == m_location)
        return;
    m_location = next;
    Q_EMIT locationChanged(m_location);
}

void AppRouter::_reevaluate()
{
    // Passing the current location through go() applies the known-route check and the rule again
    // with the fresh session state.
    go(m_location);
}

std::unique_ptr<AppRouter> buildRouter(AuthProvider &authProvider)
{
    QList<Route> routes;
    routes.append(Route{kLoginPath, [](const ViewEnv &env, QWidget *parent) -> QWidget * {
                            return new LoginScreen(env.context.auth, env.theme, env.urlLauncher,
                                                   env.serverHost, parent);
                        }});
    routes.append(Route{
        kHomePath, [](const ViewEnv &env, QWidget *parent) -> QWidget * {
            auto *home = new HomeScreen(env, parent);
            // Each section builder receives the HomeScreen and a parent widget, and builds from
            // h.env() rather than from the env given to the route builder.
            home->setSectionBuilder(Section::kanban, [](HomeScreen &h, QWidget *p) -> QWidget * {
                return new KanbanScreen(h.env(), p);
            });
            home->setSectionBuilder(Section::calendar, [](HomeScreen &h, QWidget *p) -> QWidget * {
                CalendarCallbacks callbacks;
                // Calendar actions are forwarded to the HomeScreen. Opening a day shows that day's
                // task list, while adding and editing start the home screen's coroutines through
                // fireAndForget without awaiting them.
                callbacks.openDay = [&h](const QDateTime &day) { h.goToTaskListForDate(day); };
                callbacks.addForDay = [&h](const QDateTime &day) {
                    fireAndForget(h._addTask(day));
                };
                callbacks.edit = [&h](const Task &task) { fireAndForget(h._editTask(task)); };
                return new CalendarScreen(h.env(), std::move(callbacks), p);
            });
            home->setSectionBuilder(Section::settings, [](HomeScreen &h, QWidget *p) -> QWidget * {
                return new SettingsScreen(h.env(), p);
            });
            home->setSectionBuilder(Section::profile, [](HomeScreen &h, QWidget *p) -> QWidget * {
                return new ProfileScreen(h.env(), p);
            });
            home->setSectionBuilder(
                Section::statistics, [](HomeScreen &h, QWidget *p) -> QWidget * {
                    // The statistics and suggestions screens take only the API and the theme from
                    // the environment, not the whole ViewEnv.
                    return new StatsScreen(h.env().context.api, h.env().theme, p);
                });
            home->setSectionBuilder(
                Section::suggestions, [](HomeScreen &h, QWidget *p) -> QWidget * {
                    return new SuggestionsScreen(h.env().context.api, h.env().theme, p);
                });
            home->setSectionBuilder(Section::important, [](HomeScreen &h, QWidget *p) -> QWidget * {
                return new ImportantScreen(h.env(), p);
            });
            home->setSectionBuilder(Section::overdue, [](HomeScreen &h, QWidget *p) -> QWidget * {
                return new OverdueScreen(h.env(), p);
            });
            home->setSectionBuilder(Section::completed, [](HomeScreen &h, QWidget *p) -> QWidget * {
                return new CompletedScreen(h.env(), p);
            });
            home->setSectionBuilder(Section::trash, [](HomeScreen &h, QWidget *p) -> QWidget * {
                return new TrashScreen(h.env(), p);
            });
            home->setSectionBuilder(Section::search, [](HomeScreen &h, QWidget *p) -> QWidget * {
                return new SearchScreen(h.env(), p);
            });
            home->setSectionBuilder(Section::notes, [](HomeScreen &h, QWidget *p) -> QWidget * {
                return new NotesScreen(h.env(), p);
            });
            return home;
        }});
    // The router is made without a QObject parent, so the returned unique_ptr alone owns it.
    return std::make_unique<AppRouter>(authProvider, std::move(routes));
}

} // namespace karvo
