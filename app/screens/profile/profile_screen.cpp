#include "screens/profile/profile_screen.h"

#include "components/rorschach_avatar.h"
#include "components/ui/app_button.h"
#include "components/ui/confirm_dialog.h"
#include "components/ui/flow_layout.h"
#include "components/ui/icon.h"
#include "components/ui/material_icons.h"
#include "components/ui/rounded_input.h"
#include "components/ui/scroll_area.h"
#include "components/ui/section_card.h"
#include "components/ui/snackbar.h"
#include "platform/url_launcher.h"
#include "providers/auth_provider.h"
#include "providers/fire_and_forget.h"
#include "providers/task_provider.h"
#include "screens/profile/profile_texts.h"
#include "services/api_service.h"
#include "theme/theme.h"
#include "utils/clock.h"
#include "utils/clock_delay.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <exception>

namespace karvo {

namespace {

constexpr int kColumnWidth = 420;
constexpr int kAvatarSize = 72;
constexpr auto kExampleLogin = "alex_smith";
constexpr auto kExampleEmail = "name@example.com";

QString errorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

// The avatar while no user is loaded: a grey circle with a person icon.
class AvatarPlaceholder : public QWidget {
public:
    AvatarPlaceholder(const Theme &theme, QWidget *parent) : QWidget(parent), _theme(theme)
    {
        setFixedSize(kAvatarSize, kAvatarSize);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(_theme.colors().divider);
        p.drawEllipse(QRectF(rect()));
        p.setFont(MaterialIcons::font(kAvatarSize / 2));
        p.setPen(_theme.colors().textSecondary);
        p.drawText(rect(), Qt::AlignCenter, MaterialIcons::glyph(QStringLiteral("person")));
    }

private:
    const Theme &_theme;
};

// A box with rounded corners, filled with a colour the theme gives when it is painted.
class RoundedBox : public QWidget {
public:
    using Fill = QColor (*)(const Theme &theme);
    RoundedBox(const Theme &theme, Fill fill, QWidget *parent)
        : QWidget(parent), _theme(theme), _fill(fill)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), radius::card, radius::card);
        p.fillPath(path, _fill(_theme));
    }

private:
    const Theme &_theme;
    Fill _fill;
};

// The red tint of the box that announces a scheduled deletion.
QColor deletionTint(const Theme &theme)
{
    return withAlpha(theme.colors().danger, 0.10);
}

QColor cardFill(const Theme &theme)
{
    return SectionCardStyle::fromTheme(theme).background;
}

// The chat service's icon with a small green dot: the account is linked.
class LinkedBadge : public QWidget {
public:
    static constexpr int kSize = 28;
    static constexpr int kIconBox = 26;
    static constexpr int kIconSize = 24;
    static constexpr int kDotSize = 8;
    static constexpr int kDotOffset = 19; // from the top left corner

    explicit LinkedBadge(QWidget *parent) : QWidget(parent) { setFixedSize(kSize, kSize); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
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

// ProfileField ------------------------------------------------------------------------------

ProfileField::ProfileField(const Theme &theme, QWidget *parent)
    : QWidget(parent), _theme(theme), _label(new QLabel(this)), _value(new QLabel(this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 10, 16, 10);
    column->setSpacing(2);
    column->addWidget(_label);
    column->addWidget(_value);
    _value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _value->setWordWrap(true);
    connect(&_theme, &Theme::changed, this, &ProfileField::_applyTheme);
    _applyTheme();
}

void ProfileField::set(const QString &label, const QString &value)
{
    _label->setText(label);
    _value->setText(value);
    setAccessibleName(label);
    setAccessibleDescription(value);
}

QString ProfileField::value() const
{
    return _value->text();
}

void ProfileField::_applyTheme()
{
    const ThemeColors &c = _theme.colors();
    _label->setFont(_theme.font(12));
    QPalette lp = _label->palette();
    lp.setColor(QPalette::WindowText, c.textSecondary);
    _label->setPalette(lp);
    _value->setFont(_theme.font(15, 500));
    QPalette vp = _value->palette();
    vp.setColor(QPalette::WindowText, c.text);
    _value->setPalette(vp);
    update();
}

void ProfileField::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius::card, radius::card);
    p.fillPath(path, SectionCardStyle::fromTheme(_theme).background);
}

// ProfileScreen ---------------------------------------------------------------------------

ProfileScreen::ProfileScreen(const ViewEnv &env, QWidget *parent) : QWidget(parent), _env(env)
{
    setObjectName(QStringLiteral("profileScreen"));
    _build();
    _setTexts();
    _applyTheme();
    _apply();

    AuthProvider &auth = _env.context.auth;
    connect(&auth, &AuthProvider::changed, this, &ProfileScreen::_apply);
    connect(&_env.theme, &Theme::changed, this, &ProfileScreen::_applyTheme);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            &ProfileScreen::_onApplicationStateChanged);
    fireAndForget(auth.refreshUser());
}

ProfileScreen::~ProfileScreen() = default;

const ProfileTexts &ProfileScreen::_texts() const
{
    return ProfileTexts::of(uiLanguageOf(this));
}

Clock &ProfileScreen::_clock() const
{
    return _env.context.tasks.clock();
}

QLabel *ProfileScreen::_line(const char *name, double size, bool secondary)
{
    auto *label = new QLabel(this);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setProperty("nominalSize", size);
    label->setProperty("secondary", secondary);
    return label;
}

RoundedInput *ProfileScreen::_inputField(const char *name, const QString &iconName)
{
    auto *input = new RoundedInput(QString(), QString(), iconName, _env.theme, this);
    input->setObjectName(QString::fromLatin1(name));
    return input;
}

RoundedInput *ProfileScreen::_passwordField(const char *name)
{
    RoundedInput *input = _inputField(name, QString());
    input->setObscurable(true);
    input->setObscured(true);
    return input;
}

AppButton *ProfileScreen::_textButton(const char *name, const QString &iconName)
{
    auto *button = new AppButton(AppButton::Kind::text, QString(), _env.theme, this);
    button->setObjectName(QString::fromLatin1(name));
    if (!iconName.isEmpty())
        button->setIconName(iconName);
    return button;
}

AppButton *ProfileScreen::_filledButton(const char *name, int height)
{
    auto *button = new AppButton(AppButton::Kind::filled, QString(), _env.theme, this);
    button->setObjectName(QString::fromLatin1(name));
    button->setHeight(height);
    return button;
}

void ProfileScreen::_build()
{
    const Theme &theme = _env.theme;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new ScrollArea(this);
    scroll->setObjectName(QStringLiteral("profileScroll"));
    scroll->setFocusPolicy(Qt::NoFocus);
    outer->addWidget(scroll);
    auto *holder = new QWidget;
    auto *centre = new QHBoxLayout(holder);
    centre->setContentsMargins(16, 24, 16, 32);
    auto *content = new QWidget(holder);
    content->setMaximumWidth(kColumnWidth);
    centre->addWidget(content);
    scroll->setWidget(holder);
    scroll->viewport()->setAutoFillBackground(false);

    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    _avatarSlot = new QVBoxLayout;
    _avatarSlot->setAlignment(Qt::AlignHCenter);
    column->addLayout(_avatarSlot);
    _name = _line("nameLabel", 18, false);
    _name->setAlignment(Qt::AlignHCenter);
    column->addWidget(_name);
    _kind = _line("kindLabel", 13);
    _kind->setAlignment(Qt::AlignHCenter);
    column->addWidget(_kind);
    column->addSpacing(8);

    // Accounts other than anonymous ones.
    _accountPart = new QWidget(content);
    _accountPart->setObjectName(QStringLiteral("accountPart"));
    auto *account = new QVBoxLayout(_accountPart);
    account->setContentsMargins(0, 0, 0, 0);
    account->setSpacing(10);
    _usernameField = new ProfileField(theme, _accountPart);
    _usernameField->setObjectName(QStringLiteral("usernameField"));
    account->addWidget(_usernameField);
    _emailField = new ProfileField(theme, _accountPart);
    _emailField->setObjectName(QStringLiteral("emailField"));
    account->addWidget(_emailField);

    _emailActions = new QWidget(_accountPart);
    // The two labels are long in Russian: in a narrow column the second goes to a row of its
    // own instead of both being cut.
    auto *actions = new FlowLayout(_emailActions, 8, 0);
    actions->setContentsMargins(0, 0, 0, 0);
    _sendPasswordButton = _textButton("sendPasswordButton", QStringLiteral("mail_outline"));
    _changeEmailButton = _textButton("changeEmailButton", QStringLiteral("edit"));
    actions->addWidget(_sendPasswordButton);
    actions->addWidget(_changeEmailButton);
    account->addWidget(_emailActions);
    connect(_sendPasswordButton, &AppButton::clicked, this,
            [this] { fireAndForget(_sendPasswordToEmail()); });
    connect(_changeEmailButton, &AppButton::clicked, this, &ProfileScreen::_toggleEmailStep);

    _emailTitle = new SectionTitle(QString(), theme, _accountPart);
    _emailTitle->setObjectName(QStringLiteral("emailTitle"));
    account->addWidget(_emailTitle);
    _emailHint = _line("emailHint", 13);
    account->addWidget(_emailHint);
    account->addWidget(_buildEmailInput());
    account->addWidget(_buildCodeInput());
    _emailErrorLine = _line("emailError", 13);
    account->addWidget(_emailErrorLine);

    _changePasswordButton = _textButton("changePasswordButton", QStringLiteral("lock_outline"));
    auto *passwordRow = new QHBoxLayout;
    passwordRow->addWidget(_changePasswordButton);
    passwordRow->addStretch(1);
    account->addLayout(passwordRow);
    connect(_changePasswordButton, &AppButton::clicked, this, &ProfileScreen::_togglePasswordPanel);
    _passwordPanel = new QWidget(_accountPart);
    _passwordPanel->setObjectName(QStringLiteral("passwordPanel"));
    auto *panel = new QVBoxLayout(_passwordPanel);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(10);
    _currentPasswordController = _passwordField("currentPasswordInput");
    _newPasswordController = _passwordField("newPasswordInput");
    _confirmNewPasswordController = _passwordField("confirmNewPasswordInput");
    for (RoundedInput *input :
         {_currentPasswordController, _newPasswordController, _confirmNewPasswordController}) {
        input->setParent(_passwordPanel);
        panel->addWidget(input);
        connect(input, &RoundedInput::submitted, this,
                [this] { fireAndForget(_changePassword()); });
    }
    _passwordErrorLine = _line("passwordError", 13);
    _passwordErrorLine->setParent(_passwordPanel);
    panel->addWidget(_passwordErrorLine);
    _savePasswordButton = _filledButton("savePasswordButton", 44);
    _savePasswordButton->setParent(_passwordPanel);
    panel->addWidget(_savePasswordButton);
    connect(_savePasswordButton, &AppButton::clicked, this,
            [this] { fireAndForget(_changePassword()); });
    account->addWidget(_passwordPanel);

    _phoneField = new ProfileField(theme, _accountPart);
    _phoneField->setObjectName(QStringLiteral("phoneField"));
    account->addWidget(_phoneField);
    account->addSpacing(6);
    account->addWidget(_buildTelegramSection());
    column->addWidget(_accountPart);

    // Anonymous accounts.
    _createPart = new QWidget(content);
    _createPart->setObjectName(QStringLiteral("createPart"));
    auto *create = new QVBoxLayout(_createPart);
    create->setContentsMargins(0, 0, 0, 0);
    create->setSpacing(10);
    _createTitle = new SectionTitle(QString(), theme, _createPart);
    create->addWidget(_createTitle);
    _createLine = _line("createLine", 13);
    create->addWidget(_createLine);
    _usernameController = _inputField("usernameInput", QStringLiteral("person_outline"));
    _passwordController = _passwordField("passwordInput");
    _confirmController = _passwordField("confirmInput");
    for (RoundedInput *input : {_usernameController, _passwordController, _confirmController}) {
        input->setParent(_createPart);
        create->addWidget(input);
        connect(input, &RoundedInput::submitted, this, [this] { fireAndForget(_submit()); });
    }
    _createErrorLine = _line("createError", 13);
    create->addWidget(_createErrorLine);
    _createButton = _filledButton("createButton", 48);
    create->addWidget(_createButton);
    connect(_createButton, &AppButton::clicked, this, [this] { fireAndForget(_submit()); });
    column->addWidget(_createPart);

    // Deletion, sign-out.
    _deletionBox = new RoundedBox(theme, deletionTint, content);
    _deletionBox->setObjectName(QStringLiteral("deletionBox"));
    auto *box = new QVBoxLayout(_deletionBox);
    box->setContentsMargins(16, 14, 16, 14);
    box->setSpacing(10);
    _deletionLine = _line("deletionLine", 14, false);
    _deletionLine->setParent(_deletionBox);
    box->addWidget(_deletionLine);
    _cancelDeletionButton = _filledButton("cancelDeletionButton", 40);
    _cancelDeletionButton->setParent(_deletionBox);
    box->addWidget(_cancelDeletionButton);
    connect(_cancelDeletionButton, &AppButton::clicked, this,
            [this] { fireAndForget(_restoreAccount()); });
    column->addSpacing(6);
    column->addWidget(_deletionBox);

    auto dangerText = [](const Theme &t) {
        ButtonStyle s = ButtonStyle::text(t);
        s.foreground = t.colors().danger;
        s.pressedOverlay = t.colors().danger;
        s.pressedOverlay.setAlphaF(0.10);
        return s;
    };
    _signOutButton = _textButton("signOutButton", QString());
    _signOutButton->setStyleFunction(dangerText);
    connect(_signOutButton, &AppButton::clicked, this, [this] { fireAndForget(_signOut()); });
    column->addWidget(_signOutButton, 0, Qt::AlignHCenter);
    _deleteAccountButton = _textButton("deleteAccountButton", QString());
    _deleteAccountButton->setStyleFunction([](const Theme &t) {
        ButtonStyle s = ButtonStyle::text(t);
        s.foreground = t.colors().textSecondary;
        return s;
    });
    connect(_deleteAccountButton, &AppButton::clicked, this,
            [this] { fireAndForget(_confirmDeleteAccount()); });
    column->addWidget(_deleteAccountButton, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

QWidget *ProfileScreen::_buildEmailInput()
{
    _emailInputPart = new QWidget(this);
    _emailInputPart->setObjectName(QStringLiteral("emailInputPart"));
    auto *column = new QVBoxLayout(_emailInputPart);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    _emailController = _inputField("emailInput", QStringLiteral("email_outlined"));
    _emailController->setParent(_emailInputPart);
    _emailController->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    column->addWidget(_emailController);
    _sendCodeButton = _filledButton("sendCodeButton", 44);
    _sendCodeButton->setParent(_emailInputPart);
    column->addWidget(_sendCodeButton);
    connect(_sendCodeButton, &AppButton::clicked, this,
            [this] { fireAndForget(_sendEmailCode()); });
    connect(_emailController, &RoundedInput::submitted, this,
            [this] { fireAndForget(_sendEmailCode()); });
    return _emailInputPart;
}

QWidget *ProfileScreen::_buildCodeInput()
{
    _codeInputPart = new QWidget(this);
    _codeInputPart->setObjectName(QStringLiteral("codeInputPart"));
    auto *column = new QVBoxLayout(_codeInputPart);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    _codeSentLine = _line("codeSentLine", 13);
    _codeSentLine->setParent(_codeInputPart);
    column->addWidget(_codeSentLine);
    _codeController = _inputField("codeInput", QStringLiteral("pin_outlined"));
    _codeController->setParent(_codeInputPart);
    column->addWidget(_codeController);
    auto *row = new QHBoxLayout;
    _verifyButton = _filledButton("verifyButton", 44);
    _verifyButton->setParent(_codeInputPart);
    _resendButton = _textButton("resendButton", QString());
    _resendButton->setParent(_codeInputPart);
    row->addWidget(_verifyButton, 1);
    row->addWidget(_resendButton);
    column->addLayout(row);
    // Without an address of their own the user has no "Cancel" above: this is the way back
    // to correct a mistyped one (it stays in the input).
    _changeAddressButton = _textButton("changeAddressButton", QStringLiteral("edit"));
    _changeAddressButton->setParent(_codeInputPart);
    column->addWidget(_changeAddressButton, 0, Qt::AlignLeft);
    connect(_changeAddressButton, &AppButton::clicked, this, [this] {
        _emailStep = EmailStep::change;
        _emailError.reset();
        _apply();
        _emailController->lineEdit()->setFocus(Qt::OtherFocusReason);
    });
    connect(_verifyButton, &AppButton::clicked, this, [this] { fireAndForget(_verifyCode()); });
    connect(_codeController, &RoundedInput::submitted, this,
            [this] { fireAndForget(_verifyCode()); });
    connect(_resendButton, &AppButton::clicked, this, [this] { fireAndForget(_sendEmailCode()); });
    return _codeInputPart;
}

QWidget *ProfileScreen::_buildTelegramSection()
{
    const Theme &theme = _env.theme;
    auto *section = new QWidget(this);
    section->setObjectName(QStringLiteral("telegramSection"));
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    _telegramLinked = new RoundedBox(theme, cardFill, section);
    _telegramLinked->setObjectName(QStringLiteral("telegramLinked"));
    auto *linked = new QHBoxLayout(_telegramLinked);
    linked->setContentsMargins(14, 8, 8, 8);
    linked->setSpacing(10);
    linked->addWidget(new LinkedBadge(_telegramLinked));
    _telegramName = _line("telegramName", 15, false);
    _telegramName->setParent(_telegramLinked);
    linked->addWidget(_telegramName, 1);
    _telegramRefresh = new IconButton(QStringLiteral("refresh"), QString(), theme, _telegramLinked);
    _telegramRefresh->setObjectName(QStringLiteral("telegramRefresh"));
    _telegramUnlink = new IconButton(QStringLiteral("link_off"), QString(), theme, _telegramLinked);
    _telegramUnlink->setObjectName(QStringLiteral("telegramUnlink"));
    _telegramUnlink->setStyleFunction([](const Theme &t) {
        IconButtonStyle s = IconButtonStyle::fromTheme(t);
        s.color = t.colors().danger;
        return s;
    });
    linked->addWidget(_telegramRefresh);
    linked->addWidget(_telegramUnlink);
    connect(_telegramRefresh, &IconButton::clicked, this, [this] {
        if (!_telegramBusy)
            fireAndForget(_connectTelegram());
    });
    connect(_telegramUnlink, &IconButton::clicked, this, [this] {
        if (!_telegramBusy)
            fireAndForget(_disconnectTelegram());
    });
    column->addWidget(_telegramLinked);

    _telegramUnlinked = new QWidget(section);
    _telegramUnlinked->setObjectName(QStringLiteral("telegramUnlinked"));
    auto *unlinked = new QVBoxLayout(_telegramUnlinked);
    unlinked->setContentsMargins(0, 0, 0, 0);
    unlinked->setSpacing(8);
    auto *title = new QHBoxLayout;
    title->setSpacing(8);
    auto *icon = new Icon(QStringLiteral("send_rounded"), 18, theme, _telegramUnlinked);
    icon->setObjectName(QStringLiteral("telegramGreyIcon"));
    title->addWidget(icon);
    _telegramTitle = _line("telegramTitle", 15, false);
    _telegramTitle->setParent(_telegramUnlinked);
    title->addWidget(_telegramTitle, 1);
    unlinked->addLayout(title);
    _telegramLine = _line("telegramLine", 13);
    _telegramLine->setParent(_telegramUnlinked);
    unlinked->addWidget(_telegramLine);
    _connectTelegramButton = _filledButton("connectTelegramButton", 44);
    _connectTelegramButton->setParent(_telegramUnlinked);
    _connectTelegramButton->setIconName(QStringLiteral("send_rounded"));
    _connectTelegramButton->setStyleFunction([](const Theme &t) {
        ButtonStyle s = ButtonStyle::filled(t);
        s.background = t.colors().telegram;
        s.foreground = t.colors().onAccent;
        return s;
    });
    unlinked->addWidget(_connectTelegramButton);
    connect(_connectTelegramButton, &AppButton::clicked, this,
            [this] { fireAndForget(_connectTelegram()); });
    column->addWidget(_telegramUnlinked);
    return section;
}

void ProfileScreen::_setTexts()
{
    const ProfileTexts &t = _texts();
    _sendPasswordButton->setText(t.sendPasswordToEmail);
    _emailTitle->setText(t.email);
    _emailHint->setText(t.addEmailForRecovery);
    _emailController->setLabel(t.email);
    _emailController->setHint(QString::fromLatin1(kExampleEmail));
    _sendCodeButton->setText(t.sendCode);
    _codeController->setLabel(t.code);
    _codeController->setHint(t.codeHint);
    _verifyButton->setText(t.verify);
    _resendButton->setText(t.resend);
    _changeAddressButton->setText(t.changeAddress);
    _currentPasswordController->setLabel(t.currentPassword);
    _currentPasswordController->setHint(t.currentPasswordHint);
    _newPasswordController->setLabel(t.newPassword);
    _newPasswordController->setHint(t.minimumSixCharacters);
    _confirmNewPasswordController->setLabel(t.confirmPassword);
    _confirmNewPasswordController->setHint(t.repeatPassword);
    _savePasswordButton->setText(t.savePassword);
    _telegramRefresh->setToolTipText(t.connectTelegram);
    _telegramUnlink->setToolTipText(t.unlink);
    _telegramTitle->setText(t.telegram);
    _telegramLine->setText(t.telegramLine);
    _connectTelegramButton->setText(t.connectTelegram);
    _createTitle->setText(t.createAccount);
    _createLine->setText(t.createAccountLine);
    _usernameController->setLabel(t.username);
    _usernameController->setHint(t.exampleLoginPrefix + QString::fromLatin1(kExampleLogin));
    _passwordController->setLabel(t.password);
    _passwordController->setHint(t.minimumSixCharacters);
    _confirmController->setLabel(t.confirmPassword);
    _confirmController->setHint(t.repeatPassword);
    _createButton->setText(t.createAccount);
    _cancelDeletionButton->setText(t.cancelDeletion);
    _signOutButton->setText(t.signOut);
    _deleteAccountButton->setText(t.deleteAccount);
    for (RoundedInput *input : findChildren<RoundedInput *>())
        input->setEyeToolTips(t.showPassword, t.hidePassword);
}

void ProfileScreen::_applyTheme()
{
    const ThemeColors &c = _env.theme.colors();
    for (QLabel *label : findChildren<QLabel *>()) {
        const QVariant size = label->property("nominalSize");
        if (!size.isValid())
            continue;
        const bool secondary = label->property("secondary").toBool();
        const bool error =
            label == _emailErrorLine || label == _passwordErrorLine || label == _createErrorLine;
        const bool bold = label == _name || label == _telegramTitle;
        label->setFont(_env.theme.font(size.toDouble(), bold ? 700 : 400));
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, error ? c.danger : secondary ? c.textSecondary : c.text);
        label->setPalette(p);
    }
    if (auto *icon = findChild<Icon *>(QStringLiteral("telegramGreyIcon")))
        icon->setColor(c.textSecondary);
    update();
}

bool ProfileScreen::hasRealEmail() const
{
    const std::optional<User> &user = _env.context.auth.currentUser();
    return user && user->emailVerified && !user->email.endsWith(_env.placeholderSuffix);
}

void ProfileScreen::_apply()
{
    const ProfileTexts &t = _texts();
    const AuthProvider &auth = _env.context.auth;
    const std::optional<User> &user = auth.currentUser();

    // Avatar: the user's figure, or the placeholder while none is loaded.
    const QString seed = user ? user->id : QString();
    if (!_avatar || seed != _avatarSeed) {
        if (_avatar)
            _avatar->deleteLater();
        _avatarSeed = seed;
        if (user)
            _avatar = new RorschachAvatar(user->id, kAvatarSize, _env.theme, this);
        else
            _avatar = new AvatarPlaceholder(_env.theme, this);
        _avatar->setObjectName(QStringLiteral("avatar"));
        _avatarSlot->addWidget(_avatar, 0, Qt::AlignHCenter);
    }

    QString name = t.profile;
    if (user && user->name && !user->name->isEmpty())
        name = *user->name;
    else if (user && user->username && !user->username->isEmpty())
        name = *user->username;
    _name->setText(name);
    const bool anonymous = user && user->isAnonymous();
    _kind->setText(anonymous                       ? t.withoutRegistration
                   : user && user->isCredentials() ? t.registered
                                                   : t.appleId);

    _accountPart->setVisible(user && !anonymous);
    _createPart->setVisible(anonymous);

    if (user && !anonymous) {
        const bool hasLogin = user->username && !user->username->isEmpty();
        _usernameField->setVisible(hasLogin);
        if (hasLogin)
            _usernameField->set(t.username, *user->username);
        const bool real = hasRealEmail();
        _emailField->setVisible(real);
        _emailActions->setVisible(real);
        if (real)
            _emailField->set(t.email, user->email);
        _sendPasswordButton->setDisabledByState(_emailBusy);
        const bool editing = _emailStep != EmailStep::idle;
        _changeEmailButton->setText(editing ? t.cancel : t.changeEmail);
        _changeEmailButton->setDisabledByState(_emailBusy);
        _emailTitle->setVisible(!real);
        _emailHint->setVisible(!real);
        _emailInputPart->setVisible(real ? _emailStep == EmailStep::change
                                         : _emailStep != EmailStep::codeSent);
        _codeInputPart->setVisible(_emailStep == EmailStep::codeSent);
        _codeSentLine->setText(t.codeSentTo + _emailController->text().trimmed());
        _sendCodeButton->setBusy(_emailBusy);
        _verifyButton->setBusy(_emailBusy);
        _resendButton->setDisabledByState(_emailBusy);
        _changeAddressButton->setVisible(!real);
        _changeAddressButton->setDisabledByState(_emailBusy);
        _emailErrorLine->setVisible(_emailError.has_value());
        _emailErrorLine->setText(_emailError.value_or(QString()));

        const bool credentials = user->isCredentials();
        _changePasswordButton->setVisible(credentials);
        _changePasswordButton->setText(_showChangePassword ? t.cancel : t.changePassword);
        _changePasswordButton->setIconName(_showChangePassword ? QStringLiteral("close")
                                                               : QStringLiteral("lock_outline"));
        _passwordPanel->setVisible(credentials && _showChangePassword);
        _passwordErrorLine->setVisible(_passwordError.has_value());
        _passwordErrorLine->setText(_passwordError.value_or(QString()));
        _savePasswordButton->setBusy(_passwordBusy);

        const bool hasPhone = user->phone && !user->phone->isEmpty();
        _phoneField->setVisible(hasPhone);
        if (hasPhone)
            _phoneField->set(t.phone, *user->phone);

        const bool linked = user->telegramChatId.has_value();
        _telegramLinked->setVisible(linked);
        _telegramUnlinked->setVisible(!linked);
        _telegramName->setText(user->telegramUsername && !user->telegramUsername->isEmpty()
                                   ? QString(QStringLiteral("@") + *user->telegramUsername)
                                   : t.telegram);
        _connectTelegramButton->setBusy(_telegramBusy);
    }

    if (anonymous) {
        const std::optional<QString> &error = auth.error();
        _createErrorLine->setVisible(error.has_value());
        _createErrorLine->setText(error ? _friendlyError(*error, uiLanguageOf(this)) : QString());
        _createButton->setBusy(auth.isLoading());
    }

    const bool scheduled = user && user->deletedAt.has_value();
    _deletionBox->setVisible(scheduled);
    if (scheduled) {
        const QDateTime when = user->deleteScheduledAt.value_or(_clock().now());
        _deletionLine->setText(t.accountWillBeDeletedOn + _formatDate(when));
    }
    _deleteAccountButton->setVisible(user && !anonymous && !scheduled);
}

void ProfileScreen::_toggleEmailStep()
{
    _emailStep = _emailStep == EmailStep::idle ? EmailStep::change : EmailStep::idle;
    _emailError.reset();
    _apply();
}

void ProfileScreen::_togglePasswordPanel()
{
    _showChangePassword = !_showChangePassword;
    _passwordError.reset();
    if (!_showChangePassword) {
        _currentPasswordController->setText(QString());
        _newPasswordController->setText(QString());
        _confirmNewPasswordController->setText(QString());
    }
    _apply();
}

void ProfileScreen::_showMessage(const QString &text)
{
    Snackbar::showMessage(this, text, _env.theme);
}

QUrl ProfileScreen::telegramBotUrl(const QString &token)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QStringLiteral("t.me"));
    url.setPath(QStringLiteral("/") + QString::fromLatin1(kTelegramBot));
    // The token is percent-encoded whole, so that it stays one query value.
    url.setQuery(
        QString(QStringLiteral("start=") + QString::fromLatin1(QUrl::toPercentEncoding(token))),
        QUrl::StrictMode);
    return url;
}

QString ProfileScreen::_formatDate(const QDateTime &date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

QString ProfileScreen::_friendlyError(const QString &text, UiLanguage language)
{
    const ProfileTexts &t = ProfileTexts::of(language);
    if (text.contains(QLatin1String("already taken")) || text.contains(QLatin1String("409")))
        return t.usernameTaken;
    if (text.contains(QLatin1String("3-30")) || text.contains(QLatin1String("username must")))
        return t.usernameRule;
    if (text.contains(QLatin1String("6 characters")) ||
        text.contains(QLatin1String("password must")))
        return t.passwordTooShort;
    return t.errorPrefix + text;
}

QString ProfileScreen::_friendlyEmailError(const QString &text, UiLanguage language)
{
    const ProfileTexts &t = ProfileTexts::of(language);
    const std::pair<const char *, const QString *> table[] = {
        {"Email already taken", &t.emailInUse}, {"409", &t.emailInUse},
        {"Invalid email", &t.invalidEmail},     {"Invalid code", &t.invalidCode},
        {"Code expired", &t.codeExpired},       {"Failed to send", &t.failedToSend},
        {"No pending", &t.enterEmailFirst},     {"not verified", &t.emailNotVerified}};
    for (const auto &[needle, message] : table) {
        if (text.contains(QLatin1String(needle)))
            return *message;
    }
    return t.errorPrefix + text;
}

QString ProfileScreen::_friendlyPasswordError(const QString &text, UiLanguage language)
{
    const ProfileTexts &t = ProfileTexts::of(language);
    if (text.contains(QLatin1String("Wrong old password")))
        return t.wrongCurrentPassword;
    if (text.contains(QLatin1String("No password set")))
        return t.noPasswordSet;
    if (text.contains(QLatin1String("6 characters")))
        return t.passwordTooShort;
    return t.errorPrefix + text;
}

QCoro::Task<void> ProfileScreen::_submit()
{
    const QString login = _usernameController->text().trimmed();
    const QString password = _passwordController->text();
    const QString confirmation = _confirmController->text();
    if (login.isEmpty() || password.isEmpty())
        co_return;
    if (password != confirmation) {
        _showMessage(_texts().passwordsDontMatch);
        co_return;
    }
    QPointer<ProfileScreen> self(this);
    AuthProvider &auth = _env.context.auth;
    co_await auth.setCredentials(login, password);
    if (!self)
        co_return;
    if (!auth.error()) {
        _showMessage(_texts().accountCreated);
        _usernameController->setText(QString());
        _passwordController->setText(QString());
        _confirmController->setText(QString());
    }
    _apply();
}

QCoro::Task<void> ProfileScreen::_sendEmailCode()
{
    const QString address = _emailController->text().trimmed();
    if (address.isEmpty())
        co_return;
    QPointer<ProfileScreen> self(this);
    ApiService &api = _env.context.api;
    _emailBusy = true;
    _emailError.reset();
    _apply();
    std::optional<QString> failure;
    try {
        co_await api.setEmail(address);
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    if (!self)
        co_return;
    _emailBusy = false;
    if (failure) {
        _emailError = _friendlyEmailError(*failure, uiLanguageOf(this));
    } else {
        _emailStep = EmailStep::codeSent;
        _showMessage(_texts().codeSentTo + address);
    }
    _apply();
}

QCoro::Task<void> ProfileScreen::_verifyCode()
{
    const QString code = _codeController->text().trimmed();
    if (code.isEmpty())
        co_return;
    QPointer<ProfileScreen> self(this);
    AuthProvider &auth = _env.context.auth;
    _emailBusy = true;
    _emailError.reset();
    _apply();
    bool ok = false;
    std::optional<QString> failure;
    try {
        ok = co_await auth.verifyEmail(code);
        if (!ok)
            failure = auth.error().value_or(QString());
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    if (!self)
        co_return;
    _emailBusy = false;
    if (ok) {
        _emailStep = EmailStep::idle;
        _emailController->setText(QString());
        _codeController->setText(QString());
        _showMessage(_texts().emailConfirmed);
    } else {
        _emailError = _friendlyEmailError(failure.value_or(QString()), uiLanguageOf(this));
    }
    _apply();
}

QCoro::Task<void> ProfileScreen::_sendPasswordToEmail()
{
    QPointer<ProfileScreen> self(this);
    const ProfileTexts &t = _texts();
    ApiService &api = _env.context.api;
    const bool yes = co_await showConfirmDialog(
        this, _env.theme,
        ConfirmDialogTexts{t.resetPasswordTitle, t.resetPasswordText, t.cancel, t.send},
        uiLanguageOf(this));
    if (!self || !yes)
        co_return;
    _emailBusy = true;
    _emailError.reset();
    _apply();
    std::optional<QString> failure;
    try {
        co_await api.sendPasswordToEmail();
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    if (!self)
        co_return;
    _emailBusy = false;
    if (failure)
        _emailError = _friendlyEmailError(*failure, uiLanguageOf(this));
    else
        _showMessage(_texts().newPasswordSent);
    _apply();
}

QCoro::Task<void> ProfileScreen::_changePassword()
{
    const QString current = _currentPasswordController->text();
    const QString fresh = _newPasswordController->text();
    const QString confirmation = _confirmNewPasswordController->text();
    if (current.isEmpty() || fresh.isEmpty())
        co_return;
    if (fresh.size() < 6) {
        _passwordError = _texts().passwordTooShort;
        _apply();
        co_return;
    }
    if (fresh != confirmation) {
        _passwordError = _texts().passwordsDontMatch;
        _apply();
        co_return;
    }
    QPointer<ProfileScreen> self(this);
    ApiService &api = _env.context.api;
    _passwordBusy = true;
    _passwordError.reset();
    _apply();
    std::optional<QString> failure;
    try {
        co_await api.changePassword(current, fresh);
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    if (!self)
        co_return;
    _passwordBusy = false;
    if (failure) {
        _passwordError = _friendlyPasswordError(*failure, uiLanguageOf(this));
    } else {
        _showChangePassword = false;
        _currentPasswordController->setText(QString());
        _newPasswordController->setText(QString());
        _confirmNewPasswordController->setText(QString());
        _showMessage(_texts().passwordChanged);
    }
    _apply();
}

QCoro::Task<void> ProfileScreen::_signOut()
{
    QPointer<ProfileScreen> self(this);
    AuthProvider &auth = _env.context.auth;
    if (auth.isAnonymous()) {
        const ProfileTexts &t = _texts();
        enum Answer { createAccount, signOutAnyway, stay };
        QList<DialogChoice> choices;
        choices.append({t.createAccount, DialogChoice::Look::filled});
        choices.append({t.signOutAnyway, DialogChoice::Look::danger});
        choices.append({t.cancel, DialogChoice::Look::text});
        QCoro::Task<std::optional<int>> asked = showChoiceDialog(
            this, _env.theme, t.signOut, t.anonymousSignOutText, std::move(choices));
        const std::optional<int> answer = co_await std::move(asked);
        if (!self)
            co_return;
        if (answer == createAccount) {
            if (auto *scroll = findChild<ScrollArea *>(QStringLiteral("profileScroll")))
                scroll->ensureWidgetVisible(_createPart);
            _usernameController->lineEdit()->setFocus(Qt::OtherFocusReason);
            co_return;
        }
        if (answer != signOutAnyway)
            co_return;
    }
    co_await auth.signOut();
}

QCoro::Task<void> ProfileScreen::_confirmDeleteAccount()
{
    QPointer<ProfileScreen> self(this);
    const ProfileTexts &t = _texts();
    ApiService &api = _env.context.api;
    AuthProvider &auth = _env.context.auth;
    const bool yes =
        co_await showConfirmDialog(this, _env.theme,
                                   ConfirmDialogTexts{t.deleteAccountTitle, t.deleteAccountText,
                                                      t.cancel, t.deleteAccount, true},
                                   uiLanguageOf(this));
    if (!self || !yes)
        co_return;
    std::optional<QString> failure;
    try {
        co_await api.deleteAccount();
        co_await auth.refreshUser();
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    if (!self)
        co_return;
    _showMessage(failure ? *failure : _texts().deletionScheduled);
}

QCoro::Task<void> ProfileScreen::_restoreAccount()
{
    QPointer<ProfileScreen> self(this);
    ApiService &api = _env.context.api;
    AuthProvider &auth = _env.context.auth;
    std::optional<QString> failure;
    try {
        co_await api.restoreAccount();
        co_await auth.refreshUser();
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    if (!self)
        co_return;
    if (failure)
        _showMessage(*failure);
}

QCoro::Task<void> ProfileScreen::_connectTelegram()
{
    QPointer<ProfileScreen> self(this);
    ApiService &api = _env.context.api;
    _telegramBusy = true;
    _apply();
    std::optional<QString> token;
    try {
        token = co_await api.createTelegramLink();
    } catch (const std::exception &) {
    }
    if (!self)
        co_return;
    if (token && !token->isEmpty()) {
        _showMessage(_texts().linkReady);
        _awaitingTelegram = true;
        if (_env.urlLauncher)
            _env.urlLauncher->openUrl(telegramBotUrl(*token));
        fireAndForget(_pollTelegramStatus());
    } else {
        _showMessage(_texts().linkFailed);
    }
    _telegramBusy = false;
    _apply();
}

QCoro::Task<void> ProfileScreen::_pollTelegramStatus()
{
    QPointer<ProfileScreen> self(this);
    AuthProvider &auth = _env.context.auth;
    Clock &clock = _clock();
    // A newer run (the link opened again) replaces this one.
    const int run = ++_pollRun;
    for (int attempt = 0; attempt < kTelegramPollAttempts; ++attempt) {
        co_await ClockDelay(clock, kTelegramPollInterval);
        if (!self || !_awaitingTelegram || run != _pollRun)
            co_return;
        co_await auth.refreshUser();
        if (!self)
            co_return;
        const std::optional<User> &user = auth.currentUser();
        if (user && user->telegramChatId) {
            _awaitingTelegram = false;
            co_return;
        }
    }
    if (run == _pollRun)
        _awaitingTelegram = false;
}

QCoro::Task<void> ProfileScreen::_disconnectTelegram()
{
    QPointer<ProfileScreen> self(this);
    const ProfileTexts &t = _texts();
    ApiService &api = _env.context.api;
    AuthProvider &auth = _env.context.auth;
    const bool yes = co_await showConfirmDialog(
        this, _env.theme,
        ConfirmDialogTexts{t.telegram, t.disconnectTelegram, t.cancel, t.unlink, true},
        uiLanguageOf(this));
    if (!self || !yes)
        co_return;
    _telegramBusy = true;
    _apply();
    std::optional<QString> failure;
    try {
        co_await api.unlinkTelegram();
        co_await auth.refreshUser();
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    if (!self)
        co_return;
    if (failure)
        _showMessage(*failure);
    _telegramBusy = false;
    _apply();
}

void ProfileScreen::_onApplicationStateChanged(Qt::ApplicationState state)
{
    if (state != Qt::ApplicationActive || !_awaitingTelegram)
        return;
    _awaitingTelegram = false;
    fireAndForget(_env.context.auth.refreshUser());
}

void ProfileScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange) {
        _setTexts();
        _apply();
    }
}

} // namespace karvo
