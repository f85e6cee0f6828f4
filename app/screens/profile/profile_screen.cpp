/*
 * Builds the profile page as a scrolling, width-capped column of sections and keeps it in step
 * with the session, the theme and the locale. The constructor first builds the widgets, then sets
 * the texts, applies the theme and applies the user. Afterwards AuthProvider::changed re-runs
 * _apply, Theme::changed re-runs _applyTheme, and a locale change re-runs _setTexts and _apply.
 * Each section keeps its own state, so the page only shows the parts that fit the kind of account,
 * fills the two ProfileField rows, and passes the sections' state through its getters. Sign-out
 * goes through _signOut, which asks an anonymous account before signing it out.
 */
#include "screens/profile/profile_screen.h"

#include "components/ui/confirm_dialog.h"
#include "components/ui/icon.h"
#include "components/ui/rounded_input.h"
#include "components/ui/scroll_area.h"
#include "providers/auth_provider.h"
#include "providers/fire_and_forget.h"
#include "screens/profile/create_account_section.h"
#include "screens/profile/deletion_section.h"
#include "screens/profile/password_section.h"
#include "screens/profile/profile_header.h"
#include "screens/profile/profile_kit.h"
#include "screens/profile/profile_texts.h"
#include "theme/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace karvo {

namespace {

// Caps the width of the content column, whatever the width of the window.
constexpr int kColumnWidth = 420;

} // namespace

ProfileScreen::ProfileScreen(const ViewEnv &env, QWidget *parent) : QWidget(parent), _env(env)
{
    setObjectName(QStringLiteral("profileScreen"));
    // _build must come first, because _setTexts walks _sections and the RoundedInputs that _build
    // creates, and _apply reads _accountPart and the fields.
    _build();
    _setTexts();
    _applyTheme();
    _apply();

    AuthProvider &auth = _env.context.auth;
    // Connected after the first _apply, so the page is already filled when a refresh emits
    // changed.
    connect(&auth, &AuthProvider::changed, this, &ProfileScreen::_apply);
    connect(&_env.theme, &Theme::changed, this, &ProfileScreen::_applyTheme);
    // The refresh is not awaited, so the constructor returns at once; its result reaches the page
    // only through the changed signal connected above.
    fireAndForget(auth.refreshUser());
}

ProfileScreen::~ProfileScreen() = default;

const ProfileTexts &ProfileScreen::_texts() const
{
    // Looked up on each call rather than cached, so the result follows the widget's current UI
    // language after a locale change.
    return ProfileTexts::of(uiLanguageOf(this));
}

void ProfileScreen::_build()
{
    const Theme &theme = _env.theme;
    // The nesting is: scroll area, then holder, then a centring row, then the content column; the
    // holder is what scrolls.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _scroll = new ScrollArea(this);
    _scroll->setObjectName(QStringLiteral("profileScroll"));
    _scroll->setFocusPolicy(Qt::NoFocus);
    outer->addWidget(_scroll);
    auto *holder = new QWidget;
    auto *centre = new QHBoxLayout(holder);
    centre->setContentsMargins(16, 24, 16, 32);
    auto *content = new QWidget(holder);
    content->setMaximumWidth(kColumnWidth);
    centre->addWidget(content);
    _scroll->setWidget(holder);
    // The viewport paints no background of its own, so what is painted behind it shows through.
    _scroll->viewport()->setAutoFillBackground(false);

    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    _header = new ProfileHeader(_env, content);
    column->addWidget(_header);
    column->addSpacing(8);

    // Groups everything meant for non-anonymous accounts, so _apply can show or hide it with one
    // call.
    _accountPart = new QWidget(content);
    _accountPart->setObjectName(QStringLiteral("accountPart"));
    auto *account = new QVBoxLayout(_accountPart);
    account->setContentsMargins(0, 0, 0, 0);
    account->setSpacing(10);
    // The ProfileField rows are not sections: they are absent from _sections, and only _apply
    // fills them.
    _usernameField = new ProfileField(theme, _accountPart);
    _usernameField->setObjectName(QStringLiteral("usernameField"));
    account->addWidget(_usernameField);
    _email = new EmailSection(_env, _accountPart);
    account->addWidget(_email);
    _password = new PasswordSection(_env, _accountPart);
    account->addWidget(_password);
    _phoneField = new ProfileField(theme, _accountPart);
    _phoneField->setObjectName(QStringLiteral("phoneField"));
    account->addWidget(_phoneField);
    account->addSpacing(6);
    _chatLink = new ChatLinkSection(_env, _accountPart);
    account->addWidget(_chatLink);
    column->addWidget(_accountPart);

    _createAccount = new CreateAccountSection(_env, content);
    column->addWidget(_createAccount);

    _deletion = new DeletionSection(_env, content);
    // The section only asks to sign out, and the page does the work, so an anonymous account sees
    // the dialog first; the task is detached, so the slot returns at once.
    connect(_deletion, &DeletionSection::signOutRequested, this,
            [this] { fireAndForget(_signOut()); });
    column->addSpacing(6);
    column->addWidget(_deletion);
    column->addStretch(1);

    // _setTexts and _apply reach sections only through this list, so a section left out of it
    // never gets texts or apply().
    _sections = {_header, _email, _password, _chatLink, _createAccount, _deletion};
}

void ProfileScreen::_setTexts()
{
    const ProfileTexts &t = _texts();
    for (ProfileSection *section : std::as_const(_sections))
        section->setTexts(t);
    // Every RoundedInput under the page gets the eye tooltips, whichever section created it.
    for (RoundedInput *input : findChildren<RoundedInput *>())
        input->setEyeToolTips(t.showPassword, t.hidePassword);
}

void ProfileScreen::_applyTheme()
{
    // Lines made by makeProfileLine are restyled from this widget down; the grey icon is found by
    // its object name, and nothing happens if no child has that name.
    applyProfileLineStyles(this, _env.theme);
    if (auto *icon = findChild<Icon *>(QStringLiteral("telegramGreyIcon")))
        icon->setColor(_env.theme.colors().textSecondary);
    update();
}

void ProfileScreen::_apply()
{
    const ProfileTexts &t = _texts();
    const std::optional<User> &user = _env.context.auth.currentUser();
    // With no user, anonymous is false, so both parts are hidden: no user hides both, an anonymous
    // user shows only the create-account form, and any other user shows only _accountPart.
    const bool anonymous = user && user->isAnonymous();
    _accountPart->setVisible(user && !anonymous);
    _createAccount->setVisible(anonymous);
    if (user && !anonymous) {
        // A missing or empty username hides the row; a hidden row keeps whatever text it had
        // before.
        const bool hasLogin = user->username && !user->username->isEmpty();
        _usernameField->setVisible(hasLogin);
        if (hasLogin)
            _usernameField->set(t.username, *user->username);
        const bool hasPhone = user->phone && !user->phone->isEmpty();
        _phoneField->setVisible(hasPhone);
        if (hasPhone)
            _phoneField->set(t.phone, *user->phone);
    }
    // Sections get apply() even while hidden, so their widgets always match the current user.
    for (ProfileSection *section : std::as_const(_sections))
        section->apply();
}

// These getters read section state without changing it.
ProfileScreen::EmailStep ProfileScreen::emailStep() const
{
    return _email->step();
}

bool ProfileScreen::emailBusy() const
{
    return _email->busy();
}

const std::optional<QString> &ProfileScreen::emailError() const
{
    return _email->error();
}

bool ProfileScreen::passwordPanelOpen() const
{
    return _password->panelOpen();
}

const std::optional<QString> &ProfileScreen::passwordError() const
{
    return _password->error();
}

bool ProfileScreen::telegramBusy() const
{
    return _chatLink->busy();
}

bool ProfileScreen::awaitingTelegram() const
{
    return _chatLink->awaitingLink();
}

bool ProfileScreen::hasRealEmail() const
{
    const std::optional<User> &user = _env.context.auth.currentUser();
    // With no user the answer is false; otherwise EmailSection decides, using the environment's
    // placeholder suffix.
    return user && EmailSection::hasRealEmail(*user, _env.placeholderSuffix);
}

QString ProfileScreen::_formatDate(const QDateTime &date)
{
    return DeletionSection::formatDate(date);
}

QString ProfileScreen::_friendlyError(const QString &text, UiLanguage language)
{
    return CreateAccountSection::friendlyError(text, language);
}

QString ProfileScreen::_friendlyEmailError(const QString &text, UiLanguage language)
{
    return EmailSection::friendlyError(text, language);
}

QString ProfileScreen::_friendlyPasswordError(const QString &text, UiLanguage language)
{
    return PasswordSection::friendlyError(text, language);
}

QCoro::Task<void> ProfileScreen::_signOut()
{
    // Taken before the dialog is awaited, since the page may be destroyed while the dialog is
    // open.
    QPointer<ProfileScreen> self(this);
    AuthProvider &auth = _env.context.auth;
    if (auth.isAnonymous()) {
        const ProfileTexts &t = _texts();
        // The values follow the order in which the choices are appended: 0 is create account, 1 is
        // sign out anyway, 2 is stay.
        enum Answer { createAccount, signOutAnyway, stay };
        QList<DialogChoice> choices;
        choices.append({t.createAccount, DialogChoice::Look::filled});
        choices.append({t.signOutAnyway, DialogChoice::Look::danger});
        choices.append({t.cancel, DialogChoice::Look::text});
        QCoro::Task<std::optional<int>> asked = showChoiceDialog(
            this, _env.theme, t.signOut, t.anonymousSignOutText, std::move(choices));
        // An empty answer matches neither index, so it ends like Cancel and does not sign out.
        const std::optional<int> answer = co_await std::move(asked);
        if (!self)
            co_return;
        if (answer == createAccount) {
            // Instead of signing out, this scrolls the form into view and gives its login field
            // the focus.
            _scroll->ensureWidgetVisible(_createAccount);
            _createAccount->focusLogin();
            co_return;
        }
        if (answer != signOutAnyway)
            co_return;
    }
    // Reached at once for a non-anonymous account, or after "sign out anyway"; nothing after this
    // await touches the page.
    co_await auth.signOut();
}

void ProfileScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // ProfileField labels are set only in _apply, so a locale change needs _apply as well as
    // _setTexts.
    if (event->type() == QEvent::LocaleChange) {
        _setTexts();
        _apply();
    }
}

} // namespace karvo
