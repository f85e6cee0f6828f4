/*
 * Builds the profile part that links a chat account. A linked box shows the chat name with refresh
 * and unlink buttons, and an unlinked part shows a title, a line and a connect button; apply picks
 * one of the two from the current user. Connecting asks the API for a link token, opens the bot
 * URL and polls the user for a chat id on the task clock; a return to the foreground ends the wait
 * with one refresh instead. Unlinking asks for confirmation first. _awaiting and _pollRun are
 * shared by these coroutines, so an older poll stops once a newer one starts or the wait ends.
 */
#include "screens/profile/chat_link_section.h"

#include "components/ui/app_button.h"
#include "components/ui/confirm_dialog.h"
#include "components/ui/icon.h"
#include "components/ui/material_icons.h"
#include "components/ui/section_card.h"
#include "platform/url_launcher.h"
#include "providers/auth_provider.h"
#include "providers/fire_and_forget.h"
#include "providers/task_provider.h"
#include "screens/profile/profile_kit.h"
#include "screens/profile/profile_texts.h"
#include "services/api_service.h"
#include "theme/theme.h"
#include "utils/clock.h"
#include "utils/clock_delay.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace karvo {

namespace {

QColor cardFill(const Theme &theme)
{
    // The linked box takes its fill from the section card style, so it matches the surrounding
    // cards.
    return SectionCardStyle::fromTheme(theme).background;
}

// The chat service's icon with a small green dot: the account is linked.
class LinkedBadge : public QWidget {
public:
    static constexpr int kSize = 28;
    static constexpr int kIconBox = 26;
    static constexpr int kIconSize = 24;
    static constexpr int kDotSize = 8;
    // The icon is drawn in a 26 box at the top left of the 28 badge, and the 8 dot placed at 19,
    // 19 ends at 27: just inside the badge, over the icon's lower right corner.
    static constexpr int kDotOffset = 19; // from the top left corner

    explicit LinkedBadge(QWidget *parent) : QWidget(parent) { setFixedSize(kSize, kSize); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // Antialiasing keeps the small dot's edge round.
        p.setRenderHint(QPainter::Antialiasing);
        p.setFont(MaterialIcons::font(kIconSize));
        p.setPen(swatch::telegramBlue);
        p.drawText(QRect(0, 0, kIconBox, kIconBox), Qt::AlignCenter,
                   MaterialIcons::glyph(QStringLiteral("send_rounded")));
        p.setPen(Qt::NoPen);
        p.setBrush(swatch::onlineGreen);
        p.drawEllipse(QRectF(kDotOffset, kDotOffset, kDotSize, kDotSize));
    }
};

} // namespace

ChatLinkSection::ChatLinkSection(const ViewEnv &env, QWidget *parent) : ProfileSection(env, parent)
{
    const Theme &theme = _env.theme;
    setObjectName(QStringLiteral("telegramSection"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    _linked = new RoundedBox(theme, cardFill, this);
    _linked->setObjectName(QStringLiteral("telegramLinked"));
    auto *linked = new QHBoxLayout(_linked);
    linked->setContentsMargins(14, 8, 8, 8);
    linked->setSpacing(10);
    linked->addWidget(new LinkedBadge(_linked));
    _name = makeProfileLine(_linked, "telegramName", 15, ProfileLineLook::text);
    linked->addWidget(_name, 1);
    _refresh = new IconButton(QStringLiteral("refresh"), QString(), theme, _linked);
    _refresh->setObjectName(QStringLiteral("telegramRefresh"));
    _unlink = new IconButton(QStringLiteral("link_off"), QString(), theme, _linked);
    _unlink->setObjectName(QStringLiteral("telegramUnlink"));
    _unlink->setStyleFunction([](const Theme &t) {
        IconButtonStyle s = IconButtonStyle::fromTheme(t);
        s.color = t.colors().danger;
        return s;
    });
    linked->addWidget(_refresh);
    linked->addWidget(_unlink);
    // Refresh runs the whole connect flow again with a new token; refresh and unlink both do
    // nothing while _busy is set.
    connect(_refresh, &IconButton::clicked, this, [this] {
        if (!_busy)
            fireAndForget(connectChat());
    });
    connect(_unlink, &IconButton::clicked, this, [this] {
        if (!_busy)
            fireAndForget(disconnectChat());
    });
    column->addWidget(_linked);

    _unlinked = new QWidget(this);
    _unlinked->setObjectName(QStringLiteral("telegramUnlinked"));
    auto *unlinked = new QVBoxLayout(_unlinked);
    unlinked->setContentsMargins(0, 0, 0, 0);
    unlinked->setSpacing(8);
    auto *title = new QHBoxLayout;
    title->setSpacing(8);
    auto *icon = new Icon(QStringLiteral("send_rounded"), 18, theme, _unlinked);
    icon->setObjectName(QStringLiteral("telegramGreyIcon"));
    title->addWidget(icon);
    _title = makeProfileLine(_unlinked, "telegramTitle", 15, ProfileLineLook::title);
    title->addWidget(_title, 1);
    unlinked->addLayout(title);
    _line = makeProfileLine(_unlinked, "telegramLine", 13);
    unlinked->addWidget(_line);
    _connectButton = makeProfileFilledButton(theme, _unlinked, "connectTelegramButton", 44);
    _connectButton->setIconName(QStringLiteral("send_rounded"));
    _connectButton->setStyleFunction([](const Theme &t) {
        ButtonStyle s = ButtonStyle::filled(t);
        s.background = t.colors().telegram;
        s.foreground = t.colors().onAccent;
        return s;
    });
    unlinked->addWidget(_connectButton);
    connect(_connectButton, &AppButton::clicked, this, [this] { fireAndForget(connectChat()); });
    column->addWidget(_unlinked);

    // A change of application state can end a pending link wait; see onApplicationStateChanged.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            &ChatLinkSection::onApplicationStateChanged);
}

Clock &ChatLinkSection::_clock() const
{
    // Poll delays use the task provider's clock.
    return _env.context.tasks.clock();
}

void ChatLinkSection::setTexts(const ProfileTexts &t)
{
    _refresh->setToolTipText(t.connectTelegram);
    _unlink->setToolTipText(t.unlink);
    _title->setText(t.telegram);
    _line->setText(t.telegramLine);
    _connectButton->setText(t.connectTelegram);
}

void ChatLinkSection::apply()
{
    const std::optional<User> &user = _env.context.auth.currentUser();
    // Nothing changes when there is no user or the user is anonymous; the presence of a chat id
    // alone decides which part is visible.
    if (!user || user->isAnonymous())
        return;
    const ProfileTexts &t = _texts();
    const bool linked = user->telegramChatId.has_value();
    _linked->setVisible(linked);
    _unlinked->setVisible(!linked);
    // A username "ann" gives "@ann"; a missing or empty username falls back to the service title.
    _name->setText(user->telegramUsername && !user->telegramUsername->isEmpty()
                       ? QString(QStringLiteral("@") + *user->telegramUsername)
                       : t.telegram);
    _connectButton->setBusy(_busy);
}

QUrl ChatLinkSection::botUrl(const QString &token)
{
    QUrl url;
    // Scheme, host and path are fixed; only the query changes with the token.
    url.setScheme(QStringLiteral("https"));
    url.setHost(QStringLiteral("t.me"));
    url.setPath(QStringLiteral("/") + QString::fromLatin1(kBot));
    // The token is percent-encoded whole, so that it stays one query value.
    url.setQuery(
        QString(QStringLiteral("start=") + QString::fromLatin1(QUrl::toPercentEncoding(token))),
        QUrl::StrictMode);
    return url;
}

QCoro::Task<void> ChatLinkSection::connectChat()
{
    QPointer<ChatLinkSection> self(this);
    const Outcome<QString> link = co_await _whileBusy(_env.context.api.createTelegramLink());
    if (!self)
        co_return;
    // An empty token counts as a failure.
    if (!link.failure && !link.value.isEmpty()) {
        _showMessage(_texts().linkReady);
        // Set before the poll starts, because pollStatus stops at its first check when this is
        // false.
        _awaiting = true;
        // The URL opens only when a launcher is given, but the polling runs either way.
        if (_env.urlLauncher)
            _env.urlLauncher->openUrl(botUrl(link.value));
        fireAndForget(pollStatus());
    } else {
        _showMessage(_texts().linkFailed);
    }
    apply();
}

QCoro::Task<void> ChatLinkSection::pollStatus()
{
    QPointer<ChatLinkSection> self(this);
    AuthProvider &auth = _env.context.auth;
    Clock &clock = _clock();
    // A newer run (the link opened again) replaces this one.
    const int run = ++_pollRun;
    // Waits 3 s before each of up to 40 refreshes, about 120 s in all.
    for (int attempt = 0; attempt < kPollAttempts; ++attempt) {
        co_await ClockDelay(clock, kPollInterval);
        // Checked after each wait: the widget gone, the wait ended by a found chat or a return to
        // the foreground, or a newer run each stop the loop before another refresh.
        if (!self || !_awaiting || run != _pollRun)
            co_return;
        co_await auth.refreshUser();
        if (!self)
            co_return;
        const std::optional<User> &user = auth.currentUser();
        // A chat id on the refreshed user ends the wait.
        if (user && user->telegramChatId) {
            _awaiting = false;
            co_return;
        }
    }
    // Only the newest run clears the flag after its last attempt, so an older run cannot end a
    // wait that a newer run started.
    if (run == _pollRun)
        _awaiting = false;
}

QCoro::Task<void> ChatLinkSection::disconnectChat()
{
    QPointer<ChatLinkSection> self(this);
    // The texts and services are taken before the dialog's wait.
    const ProfileTexts &t = _texts();
    ApiService &api = _env.context.api;
    AuthProvider &auth = _env.context.auth;
    const bool yes = co_await showConfirmDialog(
        this, _env.theme,
        ConfirmDialogTexts{t.telegram, t.disconnectTelegram, t.cancel, t.unlink, true},
        uiLanguageOf(this));
    if (!self || !yes)
        co_return;
    // The unlink request goes through thenRefreshUser with the session state, all under
    // _whileBusy.
    const Outcome<void> unlinked = co_await _whileBusy(thenRefreshUser(api.unlinkTelegram(), auth));
    if (!self)
        co_return;
    if (unlinked.failure)
        _showMessage(*unlinked.failure);
    apply();
}

void ChatLinkSection::onApplicationStateChanged(Qt::ApplicationState state)
{
    // Only a return to the active state during a wait counts: clearing _awaiting makes the running
    // poll stop at its next check, and the user is refreshed once here.
    if (state != Qt::ApplicationActive || !_awaiting)
        return;
    _awaiting = false;
    fireAndForget(_env.context.auth.refreshUser());
}

} // namespace karvo
