#include "app_root.h"

#include "shell/karvo_app.h"
#include "desktop_integration.h"

#include "karvo/product.h"
#include "platform/deep_link_service.h"
#include "platform/hot_key_service.h"
#include "providers/auth_provider.h"
#include "providers/category_provider.h"
#include "providers/fire_and_forget.h"
#include "providers/locale_provider.h"
#include "providers/note_provider.h"
#include "providers/settings_provider.h"
#include "providers/task_provider.h"
#include "providers/theme_provider.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/dock_badge_service.h"
#include "services/notification_service.h"
#include "services/store/storage_service.h"
#include "services/store/store_error.h"
#include "services/sync_service.h"
#include "services/tray_service.h"
#include "utils/clock.h"
#include "utils/iso_date.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>
#include <QUuid>
#include <QWidget>

#include <cstdio>

namespace karvo {

// Every service and state object of the run, in dependency order (and destroyed in the
// reverse order: the providers leave the live-update service before it goes).
struct AppRoot::Objects {
    Objects(StorageService &storage, const Settings &settings, Clock &clock,
            AppearanceService *appearance)
        : api(std::make_unique<ApiService>(storage, settings, clock)),
          authService(std::make_unique<AuthService>(*api, storage)),
          sync(std::make_unique<SyncService>(storage, settings, clock)),
          auth(std::make_unique<AuthProvider>(*authService, *sync)),
          tasks(std::make_unique<TaskProvider>(*api, *sync, clock)),
          categories(std::make_unique<CategoryProvider>(*api, *sync)),
          notes(std::make_unique<NoteProvider>(*api, *sync)),
          settings(std::make_unique<SettingsProvider>(*api)),
          theme(std::make_unique<ThemeProvider>(storage, appearance)),
          locale(std::make_unique<LocaleProvider>(storage))
    {
    }

    const std::unique_ptr<ApiService> api;
    const std::unique_ptr<AuthService> authService;
    const std::unique_ptr<SyncService> sync;
    const std::unique_ptr<AuthProvider> auth;
    const std::unique_ptr<TaskProvider> tasks;
    const std::unique_ptr<CategoryProvider> categories;
    const std::unique_ptr<NoteProvider> notes;
    const std::unique_ptr<SettingsProvider> settings;
    const std::unique_ptr<ThemeProvider> theme;
    const std::unique_ptr<LocaleProvider> locale;
};

QString timeZoneValue(const QDateTime &now)
{
    // Whole minutes east of UTC; integer division truncates toward zero.
    return QString::number(now.offsetFromUtc() / 60);
}

std::optional<QDateTime> deepLinkDate(const QUrl &uri)
{
    const QUrlQuery query(uri);
    const QString key = QStringLiteral("date");
    if (!query.hasQueryItem(key))
        return std::nullopt;
    return tryParseIsoDateTime(query.queryItemValue(key, QUrl::FullyDecoded));
}

AppRoot::AppRoot(PlatformServices platform, StartupOptions options, QObject *parent)
    : QObject(parent), m_platform(platform), m_options(std::move(options)),
      m_clock(m_options.clock ? *m_options.clock : Clock::system()),
      m_storage(std::make_unique<StorageService>(m_options.dataDir, m_platform.secretStore)),
      m_notifications(std::make_unique<NotificationService>(m_platform.notifications,
                                                            m_platform.timeZones, m_clock)),
      m_tray(std::make_unique<TrayService>(m_platform.windowManager, m_platform.trayIcon, m_clock)),
      m_dockBadge(std::make_unique<DockBadgeService>(m_platform.channels))
{
    // The hot key switches the window to the quick-add panel.
    connect(this, &AppRoot::quickAddRequested, m_tray.get(),
            [this] { m_tray->activateQuickAdd(); });
    // The tray menu's "quit".
    connect(m_tray.get(), &TrayService::quitRequested, this, &AppRoot::quitRequested);
}

AppRoot::~AppRoot()
{
    // The root view and its pages hold references to the objects below: it goes first, also
    // when its window outlives the root.
    delete m_app.data();
}

KarvoApp *AppRoot::rootView() const
{
    return m_app.data();
}

AppContext AppRoot::context() const
{
    Q_ASSERT(m_objects);
    Objects &o = *m_objects;
    return AppContext{*o.api,   *o.sync,     *o.auth,  *o.tasks,  *o.categories,
                      *o.notes, *o.settings, *o.theme, *o.locale, *m_notifications};
}

QCoro::Task<QString> AppRoot::main()
{
    // Every failure ends here as the message that ends start-up: an exception escaping this
    // coroutine would be lost by the caller's glue, leaving no window and no exit.
    m_damagedStoreFile.clear();
    try {
        co_await _startUp();
    } catch (const StoreError &e) {
        // The store's messages name the data directory and what is wrong with it.
        m_damagedStoreFile = e.damagedFile();
        if (!e.damagedFile().isEmpty())
            co_return QStringLiteral("The store file %1 cannot be read: %2")
                .arg(e.damagedFile(), e.message());
        co_return QString::fromUtf8(e.what());
    } catch (const std::exception &e) {
        co_return QStringLiteral("%1 could not start: %2")
            .arg(QLatin1String(kProductName), QString::fromUtf8(e.what()));
    } catch (...) {
        co_return QStringLiteral("%1 could not start: unexpected error")
            .arg(QLatin1String(kProductName));
    }
    co_return QString();
}

void AppRoot::launch(std::function<void()> onRunning)
{
    QCoro::connect(main(), this, [this, onRunning = std::move(onRunning)](const QString &error) {
        if (error.isEmpty()) {
            if (onRunning)
                onRunning();
            // A window kept hidden draws no frame to wait for.
            if (!m_platform.window || !m_platform.window->isVisible())
                _afterFirstFrame();
            return;
        }
        std::fprintf(stderr, "karvo: %s\n", qPrintable(error));
        std::fflush(stderr);
        if (!m_damagedStoreFile.isEmpty() && m_platform.window) {
            _offerToMoveDamagedStore(error, onRunning);
            return;
        }
        // Queued: start-up may fail before the event loop runs.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    });
}

QString AppRoot::moveDamagedStoreAside(const QString &path, const QDateTime &now)
{
    const QString base =
        path + QStringLiteral(".damaged-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = base;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    return QFile::rename(path, target) ? target : QString();
}

void AppRoot::_offerToMoveDamagedStore(const QString &message, std::function<void()> onRunning)
{
    const bool ru = QLocale().language() == QLocale::Russian;
    auto *box = new QMessageBox(QMessageBox::Critical, QLatin1String(kProductName), message,
                                QMessageBox::NoButton);
    box->setObjectName(QStringLiteral("damagedStoreDialog"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setInformativeText(
        ru ? QStringLiteral(u"Файл можно отложить в сторону (он будет переименован, не удалён) и "
                            u"начать заново без входа в аккаунт.")
           : QStringLiteral("The file can be moved aside (it is renamed, not deleted) and the app "
                            "started again, signed out."));
    QPushButton *move = box->addButton(ru ? QStringLiteral(u"Отложить файл и начать")
                                          : QStringLiteral("Move it aside and start"),
                                       QMessageBox::AcceptRole);
    move->setObjectName(QStringLiteral("moveAsideButton"));
    box->addButton(ru ? QStringLiteral(u"Выйти") : QStringLiteral("Quit"), QMessageBox::RejectRole)
        ->setObjectName(QStringLiteral("quitButton"));
    box->setDefaultButton(move);
    connect(box, &QMessageBox::finished, this, [this, box, move, onRunning] {
        const QString path = m_damagedStoreFile;
        if (box->clickedButton() == move && !moveDamagedStoreAside(path, m_clock.now()).isEmpty()) {
            m_startSignedOut = true;
            launch(onRunning);
            return;
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    });
    box->open();
}

QCoro::Task<void> AppRoot::_startUp()
{
    // The host has set up the application object and the window (its close button is
    // intercepted there) before it calls in here. Everything up to the root view is local:
    // a window that waits on a slow network or desktop service stays invisible meanwhile.
    // The keychain is one of those: the files tell enough for the first frame.
    co_await m_storage->openStores();

    m_objects =
        std::make_unique<Objects>(*m_storage, m_options.settings, m_clock, m_platform.appearance);
    Objects &o = *m_objects;

    // A task that is completed or moved loses its pending reminders at once (the desktop
    // integration schedules what still applies and withdraws the shown ones of done tasks).
    connect(o.tasks.get(), &TaskProvider::reminderCancelRequested, m_notifications.get(),
            [this](int taskNumber) { m_notifications->cancelPending(taskNumber); });
    // Events sent while the live-update channel was down are lost: the providers of the lists
    // fetch theirs again once it is back; the reminder settings have no channel of their own.
    connect(o.sync.get(), &SyncService::resyncNeeded, this, [this] { _resync(); });
    // A change of account: nothing held for the account that was signed in may show to the
    // next one (the home screen reloads the lists it finds empty), and a new session fetches
    // its reminder settings and reports the time zone as a restored one does.
    connect(o.auth.get(), &AuthProvider::sessionEnded, this, &AppRoot::_clearAccountState);
    connect(o.auth.get(), &AuthProvider::sessionStarted, this, &AppRoot::_loadNewSession);

    if (o.auth->isLoggedIn()) {
        // The cached account opens the window; the server is asked after the first frame.
        o.auth->restoreCachedSession();
    } else {
        // Without a session there is nothing to restore: done at once, without the network.
        co_await o.auth->init();
    }
    // Built on the session just restored, which is not a change of account.
    m_desktop =
        std::make_unique<DesktopIntegration>(*o.auth, *o.tasks, *o.settings, *o.locale,
                                             *m_notifications, *m_tray, m_dockBadge.get(), m_clock);

    if (m_platform.deepLinks) {
        _handleInitialLink();
        m_deepLinkSubscription =
            m_platform.deepLinks->subscribe([this](QUrl uri) { _handleDeepLink(uri); });
    }

    if (m_platform.window) {
        m_app = showKarvoApp(m_platform.window, context(),
                             ShellServices{*m_tray, m_platform.urlLauncher,
                                           m_options.settings.serverHost,
                                           m_options.settings.placeholderSuffix, &m_clock});
        m_waitingForFrame = true;
        m_platform.window->installEventFilter(this);
        QTimer::singleShot(kFirstFrameWaitMs, this, [this] { _afterFirstFrame(); });
    } else {
        QTimer::singleShot(0, this, [this] { _afterFirstFrame(); });
    }
}

bool AppRoot::eventFilter(QObject *watched, QEvent *event)
{
    if (m_waitingForFrame && watched == m_platform.window && event->type() == QEvent::Paint) {
        // Queued: the frame in progress is finished and shown first.
        QTimer::singleShot(0, this, [this] { _afterFirstFrame(); });
        m_waitingForFrame = false;
    }
    return QObject::eventFilter(watched, event);
}

void AppRoot::_afterFirstFrame()
{
    if (m_finishing)
        return;
    m_finishing = true;
    m_waitingForFrame = false;
    if (m_platform.window)
        m_platform.window->removeEventFilter(this);
    _finishStartUp();
}

QCoro::Task<void> AppRoot::_finishStartUp()
{
    // Started without being awaited: nothing may escape.
    QPointer<AppRoot> self(this);
    try {
        m_tray->init();
        // The desktop services and the server are asked side by side.
        QCoro::Task<void> hotKey = _registerHotKey();
        QCoro::Task<void> notifications = _initNotifications();
        Objects &o = *m_objects;
        try {
            co_await m_storage->loadCredentials();
            if (self && m_startSignedOut)
                co_await m_storage->deleteToken();
        } catch (...) {
            // The credentials stay where they are; the app runs on what the files hold.
        }
        if (!self)
            co_return;
        // A session to restore, also one the keychain held without the files knowing.
        if (o.auth->isLoading() || o.auth->isLoggedIn()) {
            // Restores the session; with one, starts the live-update channel's first attempt.
            co_await o.auth->init();
            if (!self)
                co_return;
            if (o.auth->isLoggedIn())
                _startInitialLoads();
        }
        co_await std::move(hotKey);
        if (!self)
            co_return;
        co_await std::move(notifications);
        if (!self)
            co_return;
    } catch (...) {
        // Each step above absorbs its own failures; the app runs without what failed.
        if (!self)
            co_return;
    }
    m_startUpFinished = true;
    Q_EMIT startUpFinished();
}

void AppRoot::_resync()
{
    Objects &o = *m_objects;
    if (!o.auth->isLoggedIn())
        return;
    fireAndForget(o.settings->loadSettings());
}

QCoro::Task<void> AppRoot::_registerHotKey()
{
    if (!m_platform.hotKeys)
        co_return;
    HotKeyService &hotKeys = *m_platform.hotKeys;
    QPointer<AppRoot> self(this);
    const QKeyCombination wanted = m_options.settings.quickAddKey;
    QList<QKeyCombination> candidates{wanted};
    // Desktops often keep Alt+Space (and other keys) for themselves: a second key that they
    // rarely take.
    if (wanted != Settings::kFallbackQuickAddKey)
        candidates.append(Settings::kFallbackQuickAddKey);
    try {
        // An earlier run may have left its registration behind.
        co_await hotKeys.unregisterAll();
    } catch (...) {
    }
    if (!self)
        co_return;
    std::optional<QKeyCombination> working;
    for (const QKeyCombination candidate : std::as_const(candidates)) {
        HotKey hotKey;
        hotKey.key = candidate.key();
        hotKey.modifiers = candidate.keyboardModifiers();
        hotKey.identifier = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // Built apart from the co_await: GCC 12 mishandles a capturing lambda inside one.
        std::function<void()> onKeyDown = [self] {
            if (self)
                Q_EMIT self->quickAddRequested();
        };
        bool registered = false;
        try {
            co_await hotKeys.registerHotKey(std::move(hotKey), std::move(onKeyDown));
            registered = true;
        } catch (...) {
            registered = false;
        }
        if (!self)
            co_return;
        if (registered) {
            working = candidate;
            break;
        }
    }
    const auto text = [](QKeyCombination key) {
        return QKeySequence(key).toString(QKeySequence::PortableText);
    };
    // One line on the console, since the desktop shows nothing when a key is taken.
    if (working && *working != wanted)
        std::fprintf(stderr,
                     "karvo: %s is taken by another program (often the window manager); quick "
                     "add uses %s instead (setting quick_add_key).\n",
                     qPrintable(text(wanted)), qPrintable(text(*working)));
    else if (!working)
        std::fprintf(stderr,
                     "karvo: no quick-add key: %s is taken by another program (often the window "
                     "manager)%s; choose a free one with the setting quick_add_key.\n",
                     qPrintable(text(wanted)),
                     candidates.size() > 1
                         ? qPrintable(QStringLiteral(", and so is ") + text(candidates.last()))
                         : "");
    std::fflush(stderr);
    m_tray->setQuickAddKey(working);
}

QCoro::Task<void> AppRoot::_initNotifications()
{
    QPointer<AppRoot> self(this);
    try {
        co_await m_notifications->init();
        if (!self)
            co_return;
        co_await m_notifications->requestPermissions();
    } catch (...) {
        // Without a notification service the app runs without reminders.
    }
}

void AppRoot::_clearAccountState()
{
    Objects &o = *m_objects;
    o.tasks->clear();
    o.categories->clear();
    o.notes->clear();
    o.settings->clear();
}

void AppRoot::_loadNewSession()
{
    fireAndForget(m_objects->settings->loadSettings());
    _updateTimezone();
}

void AppRoot::_startInitialLoads()
{
    // Not awaited: each load handles its own failures.
    Objects &o = *m_objects;
    o.categories->loadCategories();
    o.tasks->loadTasks();
    o.notes->loadNotes();
    o.settings->loadSettings();
    _updateTimezone();
}

QCoro::Task<void> AppRoot::_updateTimezone()
{
    try {
        co_await m_objects->api->updateTimezone(timeZoneValue(m_clock.now()));
    } catch (...) {
        // The server keeps its previous value; the next start tries again.
    }
}

QCoro::Task<void> AppRoot::_handleInitialLink()
{
    QPointer<AppRoot> self(this);
    std::optional<QUrl> link;
    try {
        link = co_await m_platform.deepLinks->initialLink();
    } catch (...) {
        co_return;
    }
    if (self && link)
        _handleDeepLink(*link);
}

void AppRoot::_handleDeepLink(const QUrl &uri)
{
    if (auto date = deepLinkDate(uri))
        m_notifications->setOpenTaskDate(std::move(date));
}

} // namespace karvo
