#pragma once

#include "fake_appearance.h"
#include "platform/url_launcher.h"
#include "provider_env.h"
#include "providers/app_context.h"
#include "providers/auth_provider.h"
#include "providers/category_provider.h"
#include "providers/locale_provider.h"
#include "providers/note_provider.h"
#include "providers/settings_provider.h"
#include "providers/task_provider.h"
#include "providers/theme_provider.h"
#include "services/auth_service.h"
#include "services/notification_service.h"
#include "services/tray_service.h"

#include <QAbstractButton>
#include <QDir>
#include <QList>
#include <QTest>
#include <QUrl>
#include <QWidget>

namespace karvo::test {

// Records the links the app asks the browser to open.
class FakeUrlLauncher final : public UrlLauncher {
public:
    bool openUrl(const QUrl &url) override
    {
        opened.append(url);
        return true;
    }
    QList<QUrl> opened;
};

// The session state against the scriptable loopback server (or the server at host), after
// its first init().
struct SessionEnv {
    ProviderEnv env;
    std::unique_ptr<AuthService> authService;
    std::unique_ptr<AuthProvider> auth;

    bool start(QString host = {})
    {
        if (!env.start(std::move(host)))
            return false;
        authService = std::make_unique<AuthService>(*env.api, *env.storage);
        auth = std::make_unique<AuthProvider>(*authService, *env.sync);
        run(auth->init());
        return !auth->isLoading();
    }

    // A session as a sign-in would leave it: a stored token, then a notification.
    void storeToken()
    {
        run(env.storage->saveToken(QStringLiteral("tok-1")));
        auth->setError(std::nullopt);
    }

    ~SessionEnv()
    {
        auth.reset();
        authService.reset();
    }
};

// Every state object the root view reads, plus the shell's own services.
struct ShellEnv : SessionEnv {
    FakeAppearance appearance;
    std::unique_ptr<TaskProvider> tasks;
    std::unique_ptr<CategoryProvider> categories;
    std::unique_ptr<NoteProvider> notes;
    std::unique_ptr<SettingsProvider> settings;
    std::unique_ptr<ThemeProvider> theme;
    std::unique_ptr<LocaleProvider> locale;
    std::unique_ptr<NotificationService> notifications;
    TrayService tray;
    FakeUrlLauncher links;

    bool start(QString host = {})
    {
        if (!SessionEnv::start(std::move(host)))
            return false;
        tasks = std::make_unique<TaskProvider>(*env.api, *env.sync, env.clock);
        categories = std::make_unique<CategoryProvider>(*env.api, *env.sync);
        notes = std::make_unique<NoteProvider>(*env.api, *env.sync);
        settings = std::make_unique<SettingsProvider>(*env.api);
        theme = std::make_unique<ThemeProvider>(*env.storage, &appearance);
        locale = std::make_unique<LocaleProvider>(*env.storage);
        notifications = std::make_unique<NotificationService>();
        return true;
    }

    AppContext context()
    {
        return AppContext{*env.api, *env.sync, *auth,  *tasks,  *categories,
                          *notes,   *settings, *theme, *locale, *notifications};
    }

    ~ShellEnv()
    {
        notifications.reset();
        locale.reset();
        theme.reset();
        settings.reset();
        notes.reset();
        categories.reset();
        tasks.reset();
    }
};

// The directory for screenshots, or empty when they are not wanted.
inline QString screenshotDir()
{
    const QString dir = qEnvironmentVariable("KARVO_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        QDir().mkpath(dir);
    return dir;
}

// Clicks a button the way a user would: only when it is shown and enabled.
inline bool clickVisible(QAbstractButton *button)
{
    if (!button || !button->isVisible() || !button->isEnabled())
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

} // namespace karvo::test
