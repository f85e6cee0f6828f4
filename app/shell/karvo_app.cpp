#include "shell/karvo_app.h"

#include "components/offline_banner.h"
#include "components/quick_add_panel.h"
#include "components/ui/adaptive_modal.h"
#include "components/ui/keyboard_context_menu.h"
#include "karvo/product.h"
#include "l10n/app_localizations.h"
#include "l10n/language_code.h"
#include "providers/auth_provider.h"
#include "providers/locale_provider.h"
#include "providers/theme_provider.h"
#include "services/tray_service.h"

#include <QApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QMainWindow>
#include <QPainter>
#include <QStackedLayout>
#include <QTimer>
#include <QToolTip>
#include <QTranslator>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace karvo {

namespace {

// The look before a theme switch, laid over the new one and faded out. Hand-made because
// Qt has no cross-fade between two looks of a widget tree (QGraphicsOpacityEffect fades the
// live widget, not its old look over its new one).
class FadeOverlay : public QWidget {
public:
    FadeOverlay(QPixmap before, QWidget *parent) : QWidget(parent), m_before(std::move(before))
    {
        setObjectName(QStringLiteral("themeFade"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

    void setOpacity(qreal opacity)
    {
        m_opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setOpacity(m_opacity);
        p.drawPixmap(0, 0, m_before);
    }

private:
    QPixmap m_before;
    qreal m_opacity = 1;
};

// Quit (the tray menu, Ctrl+Q) closes every window first and is cancelled by a window that
// refuses; the shell lets the close through while the application is quitting.
class QuitWatcher : public QObject {
public:
    static QuitWatcher &instance()
    {
        // Owned by the application object; made again for a new one.
        static QPointer<QuitWatcher> watcher;
        if (!watcher) {
            watcher = new QuitWatcher(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(watcher);
        }
        return *watcher;
    }

    bool isQuitting() const { return m_quitting; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
            m_quitting = true;
            // Still running on the next turn of the event loop: the quit was cancelled.
            QTimer::singleShot(0, this, [this] { m_quitting = false; });
        }
        return false;
    }

private:
    using QObject::QObject;
    bool m_quitting = false;
};

} // namespace

KarvoApp::KarvoApp(AppContext context, ShellServices shell, QWidget *parent)
    : QWidget(parent), _context(context), _shell(std::move(shell)),
      _theme(ThemeProvider::isDark(), ThemeProvider::textScale()), _stack(new QStackedLayout)
{
    setObjectName(QStringLiteral("karvoApp"));
    installKeyboardContextMenu();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addLayout(_stack, 1);
    // Below every page, in the window's frame: pages come and go, the channel's state stays.
    _offline = new OfflineBanner(_context.sync, _theme,
                                 _shell.clock ? *_shell.clock : Clock::system(), this);
    outer->addWidget(_offline);

    QuitWatcher::instance();
    _router = buildRouter(_context.auth);
    connect(_router.get(), &AppRouter::locationChanged, this, &KarvoApp::_showLocation);
    connect(&_context.theme, &ThemeProvider::changed, this, &KarvoApp::_applyPreferences);
    connect(&_context.locale, &LocaleProvider::changed, this, &KarvoApp::_applyPreferences);
    connect(&_shell.tray, &TrayService::quickAddModeChanged, this, &KarvoApp::_updateQuickAdd);

    _applyPreferences();
    _showLocation();
    _updateQuickAdd();
}

KarvoApp::~KarvoApp()
{
    if (_attachedWindow)
        _attachedWindow->removeEventFilter(this);
    if (_qtTranslator)
        QCoreApplication::removeTranslator(_qtTranslator.get());
}

QString KarvoApp::languageCode() const
{
    return effectiveLanguageCode(_context.locale.locale());
}

const AppLocalizations &KarvoApp::localizations() const
{
    const QString code = languageCode();
    // Any language without texts of its own gets the English ones.
    return lookupAppLocalizations(AppLocalizations::isSupported(code) ? code
                                                                      : QStringLiteral("en"));
}

QString KarvoApp::titleFor(const QString &languageCode)
{
    return languageCode == QLatin1String("en") ? QString::fromLatin1(kProductName)
                                               : QString::fromUtf16(kProductNameRu);
}

bool KarvoApp::isThemeFading() const
{
    return !_fade.isNull();
}

void KarvoApp::_applyPreferences()
{
    _applyTheme();
    _applyLanguage();
    _applyTitle();
}

void KarvoApp::_applyTheme()
{
    const bool dark = ThemeProvider::isDark();
    if (dark != _theme.isDark() && isVisible() && !size().isEmpty()) {
        if (_fade)
            delete _fade;
        auto *fade = new FadeOverlay(grab(), this);
        fade->setGeometry(rect());
        fade->show();
        fade->raise();
        auto *animation = new QVariantAnimation(fade);
        animation->setDuration(kThemeFadeMs);
        animation->setStartValue(1.0);
        animation->setEndValue(0.0);
        connect(animation, &QVariantAnimation::valueChanged, fade,
                [fade](const QVariant &v) { fade->setOpacity(v.toReal()); });
        connect(animation, &QVariantAnimation::finished, fade, &QObject::deleteLater);
        animation->start();
        _fade = fade;
    }
    _theme.setDark(dark);
    _theme.setTextScale(ThemeProvider::textScale());

    // Qt's own widgets (scroll bars, menus, Qt's dialogs) take the theme's colours too. The
    // palette goes to the application, not only to this view: a context menu or a tooltip is
    // a top-level window of its own and would otherwise stay in the desktop's colours.
    const QPalette pal = paletteFor(_theme.colors());
    if (QApplication::palette() != pal)
        QApplication::setPalette(pal);
    if (QToolTip::palette() != pal)
        QToolTip::setPalette(pal);
    update();
}

void KarvoApp::_applyLanguage()
{
    const bool ru = localizations().isRussian();
    const QLocale locale = ru ? QLocale(QLocale::Russian, QLocale::Russia)
                              : QLocale(QLocale::English, QLocale::UnitedStates);
    // Set on the window too, so that modals (children of the window) inherit it.
    if (this->locale() != locale || !testAttribute(Qt::WA_SetLocale))
        setLocale(locale);
    QWidget *w = window();
    if (w != this && (w->locale() != locale || !w->testAttribute(Qt::WA_SetLocale)))
        w->setLocale(locale);

    if (ru && !_qtTranslator) {
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(QLocale(QLocale::Russian), QStringLiteral("qtbase"),
                             QStringLiteral("_"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(translator.get());
            _qtTranslator = std::move(translator);
        }
    } else if (!ru && _qtTranslator) {
        QCoreApplication::removeTranslator(_qtTranslator.get());
        _qtTranslator.reset();
    }
}

void KarvoApp::_applyTitle()
{
    window()->setWindowTitle(titleFor(languageCode()));
}

void KarvoApp::_attachToWindow()
{
    QWidget *w = window();
    if (w == _attachedWindow)
        return;
    if (_attachedWindow)
        _attachedWindow->removeEventFilter(this);
    _attachedWindow = w;
    w->installEventFilter(this);
    _applyLanguage();
    _applyTitle();
}

void KarvoApp::showEvent(QShowEvent *event)
{
    _attachToWindow();
    QWidget::showEvent(event);
}

bool KarvoApp::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _attachedWindow && event->type() == QEvent::Close &&
        !QuitWatcher::instance().isQuitting()) {
        event->ignore();
        onWindowClose();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<void> KarvoApp::onWindowClose()
{
    QPointer<KarvoApp> self(this);
    TrayService &tray = _shell.tray;
    try {
        co_await tray.cancelQuickAddOnClose();
    } catch (...) {
        // Leaving quick-add mode failed; the window is put away all the same.
    }
    if (!self)
        co_return;
    QWidget *w = window();
    if (tray.isTrayReady())
        w->hide();
    else
        w->showMinimized();
}

void KarvoApp::resizeEvent(QResizeEvent *event)
{
    if (_fade)
        _fade->setGeometry(rect());
    QWidget::resizeEvent(event);
}

void KarvoApp::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), _theme.colors().windowBackground);
}

ViewEnv KarvoApp::_viewEnv()
{
    return ViewEnv{_context,          _theme,
                   _shell.tray,       _shell.urlLauncher,
                   _shell.serverHost, _shell.placeholderSuffix};
}

void KarvoApp::_showLocation()
{
    const Route *route = _router->route(_router->location());
    if (!route)
        return;
    _offline->setSuppressed(_router->location() == kLoginPath);
    QPointer<QWidget> old = _page;
    QWidget *page = route->build(_viewEnv(), this);
    _stack->addWidget(page);
    _page = page;
    if (!_quickAdd)
        _stack->setCurrentWidget(page);
    if (old) {
        // Later: the change may come from a slot of the old page itself.
        _stack->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
}

void KarvoApp::_updateQuickAdd()
{
    if (_shell.tray.quickAddMode()) {
        if (!_quickAdd) {
            _putModalsAway();
            // Made afresh each time the mode starts, so the panel starts empty.
            _quickAdd = new QuickAddPanel(_context.tasks, _context.auth, _shell.tray, _theme,
                                          Clock::system(), this);
            _stack->addWidget(_quickAdd);
        }
        _stack->setCurrentWidget(_quickAdd);
        return;
    }
    if (_quickAdd) {
        QWidget *panel = _quickAdd;
        _quickAdd = nullptr;
        _stack->removeWidget(panel);
        panel->hide();
        panel->deleteLater();
        if (_page)
            _stack->setCurrentWidget(_page);
        _bringModalsBack();
        return;
    }
    if (_page)
        _stack->setCurrentWidget(_page);
}

void KarvoApp::_putModalsAway()
{
    QWidget *w = window();
    if (w == this)
        return;
    _focusAway = w->focusWidget();
    for (AdaptiveModal *modal : w->findChildren<AdaptiveModal *>(Qt::FindDirectChildrenOnly)) {
        if (modal->isVisible() && !modal->isFinished()) {
            _modalsAway.append(modal);
            modal->hide();
        }
    }
}

void KarvoApp::_bringModalsBack()
{
    for (const QPointer<QWidget> &modal : std::as_const(_modalsAway)) {
        auto *m = qobject_cast<AdaptiveModal *>(modal.data());
        if (m && !m->isFinished()) {
            m->show();
            m->raise();
        }
    }
    _modalsAway.clear();
    if (_focusAway && _focusAway->isVisible())
        _focusAway->setFocus(Qt::PopupFocusReason);
    _focusAway = nullptr;
}

KarvoApp *showKarvoApp(QWidget *window, AppContext context, ShellServices shell)
{
    auto *app = new KarvoApp(context, std::move(shell));
    if (auto *main = qobject_cast<QMainWindow *>(window)) {
        main->setCentralWidget(app);
    } else {
        auto *layout = window->layout() ? window->layout() : new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        app->setParent(window);
        layout->addWidget(app);
    }
    app->show();
    return app;
}

} // namespace karvo
