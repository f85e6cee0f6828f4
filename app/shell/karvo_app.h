#pragma once

#include "shell/routes.h"
#include "theme/theme.h"
#include "providers/app_context.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <QCoroTask>

#include <memory>

class QStackedLayout;
class QTranslator;

namespace karvo {

class AppLocalizations;
class Clock;
class OfflineBanner;
class TrayService;
class UrlLauncher;

// The desktop services the shell and its pages use besides the state objects.
struct ShellServices {
    TrayService &tray;
    // May be null: links then do nothing.
    UrlLauncher *urlLauncher = nullptr;
    // The server setting ("host" or "host:port").
    QString serverHost;
    // The end of the server's made-up e-mail addresses.
    QString placeholderSuffix = QString::fromLatin1(Settings::kDefaultPlaceholderSuffix);
    // Wall time and timers of the shell's own views; null means the system clock.
    Clock *clock = nullptr;
};

// The root view. It chooses the language (the chosen one, else the system's; English texts
// for any language but Russian) and retitles the window after every rebuild, follows the
// light/dark/system appearance with a short cross-fade, installs Qt's own Russian texts
// with the Russian language, shows the page of the router's location (replaced whenever the
// location changes), shows the quick-add panel in place of the page while quick-add mode is
// on, and turns the window's close button into hide (tray present) or minimise.
//
// The language in effect reaches every view through the widget locale (set on the window,
// inherited by every child and modal): views read it with uiLanguageOf() and retranslate
// on QEvent::LocaleChange.
class KarvoApp : public QWidget {
    Q_OBJECT
public:
    KarvoApp(AppContext context, ShellServices shell, QWidget *parent = nullptr);
    ~KarvoApp() override;

    AppRouter &router() const { return *_router; }
    const Theme &theme() const { return _theme; }
    // The language code L: the chosen language or the system's, in its current form.
    QString languageCode() const;
    const AppLocalizations &localizations() const;
    // "Karvo" for "en", "Карво" for every other language code.
    static QString titleFor(const QString &languageCode);

    // The page of the current location.
    QWidget *currentPage() const { return _page; }
    // The quick-add panel while quick-add mode is on, else null.
    QWidget *quickAddPanel() const { return _quickAdd; }
    // The line that tells that the live-update channel is down.
    OfflineBanner *offlineBanner() const { return _offline; }
    // True while the window is fading from one theme to the other.
    bool isThemeFading() const;

    // What the window's close button does: leaves quick-add mode, then hides the window when
    // the tray icon is up, otherwise minimises it. Never quits.
    QCoro::Task<void> onWindowClose();

    // The duration of the cross-fade between light and dark.
    static constexpr int kThemeFadeMs = 200;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Applies what the preference providers hold: theme, language and title.
    void _applyPreferences();
    void _applyTheme();
    void _applyLanguage();
    void _applyTitle();
    void _attachToWindow();
    void _showLocation();
    void _updateQuickAdd();
    // The open modals go out of sight (and out of the keyboard's way) while the quick-add
    // panel shows, and come back as they were, with the focus where it was.
    void _putModalsAway();
    void _bringModalsBack();
    ViewEnv _viewEnv();

    AppContext _context;
    ShellServices _shell;
    Theme _theme;
    std::unique_ptr<AppRouter> _router;
    std::unique_ptr<QTranslator> _qtTranslator;
    QStackedLayout *_stack;
    OfflineBanner *_offline = nullptr;
    QPointer<QWidget> _page;
    QPointer<QWidget> _quickAdd;
    QList<QPointer<QWidget>> _modalsAway;
    QPointer<QWidget> _focusAway;
    QPointer<QWidget> _fade;
    QPointer<QWidget> _attachedWindow;
    QString _lastTitle;
};

// Puts the root view into the host's window: the central widget of a QMainWindow, or the
// only child of any other widget. The window owns it.
KarvoApp *showKarvoApp(QWidget *window, AppContext context, ShellServices shell);

} // namespace karvo
