#include "screens/auth/login_screen.h"

#include "app.h"
#include "components/ui/app_button.h"
#include "components/ui/icon.h"
#include "components/ui/progress_ring.h"
#include "components/ui/rounded_input.h"
#include "components/ui/scroll_area.h"
#include "components/ui/snackbar.h"
#include "theme/theme.h"
#include "l10n/app_localizations.h"
#include "platform/url_launcher.h"
#include "providers/auth_provider.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace karvo {

namespace {

const QString kCodeSent = QStringLiteral("codeSent");
constexpr int kMinPasswordLength = 6;
const QString kExampleLogin = QStringLiteral("alex_smith");
const QString kExampleEmail = QStringLiteral("name@example.com");

// Sizes of the screen, in logical pixels; font sizes are nominal (scaled by the theme).
struct LoginStyle {
    int logoSize = 100;
    int logoRadius = 24;
    int columnSpacing = 12;
    int pageMarginV = 40;
    int primaryButtonHeight = 52;
    int submitHeight = 48;
    int resetHeight = 44;
    int fieldSpacing = 14;
    int recoveryPadding = 16;
    int recoveryRadius = 16;
    int busyDiameter = 20;
    int envelopeSize = 64;
    int scrollBarWidth = 10;
    double titleSize = 28;
    double subtitleSize = 15;
    double noteSize = 12;
    double linkSize = 11;
    double errorSize = 13;
    double recoveryTextSize = 13;
    double verifyTitleSize = 24;
    double verifyTextSize = 14;
    QColor error = QColor(0xDC, 0x26, 0x26);
};

const LoginStyle kStyle;

// The product mark: the image for the current appearance, clipped to a rounded square.
class LogoView : public QWidget {
public:
    LogoView(const Theme &theme, QWidget *parent) : QWidget(parent), m_theme(theme)
    {
        setFixedSize(kStyle.logoSize, kStyle.logoSize);
        connect(&theme, &Theme::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QPixmap &image = m_theme.isDark() ? darkImage() : lightImage();
        if (image.isNull())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), kStyle.logoRadius, kStyle.logoRadius);
        p.setClipPath(clip);
        p.drawPixmap(rect(), image);
    }

private:
    static const QPixmap &lightImage()
    {
        static const QPixmap image(QStringLiteral(":/assets/logo.png"));
        return image;
    }
    static const QPixmap &darkImage()
    {
        static const QPixmap image(QStringLiteral(":/assets/logo_white.png"));
        return image;
    }

    const Theme &m_theme;
};

// A rounded panel with a fill and a hairline border.
class Card : public QWidget {
public:
    using QWidget::QWidget;

    void setColors(const QColor &fill, const QColor &border)
    {
        m_fill = fill;
        m_border = border;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(m_border, 1));
        p.setBrush(m_fill);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kStyle.recoveryRadius,
                          kStyle.recoveryRadius);
    }

private:
    QColor m_fill;
    QColor m_border;
};

QLabel *makeLabel(QWidget *parent, Qt::Alignment alignment = Qt::AlignCenter)
{
    auto *label = new QLabel(parent);
    label->setAlignment(alignment);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

void setLabelStyle(QLabel *label, const QFont &font, const QColor &color)
{
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
}

ButtonStyle linkStyle(const Theme &theme)
{
    ButtonStyle s = ButtonStyle::text(theme);
    s.height = 24;
    s.horizontalPadding = 2;
    s.radius = 6;
    s.fontSize = kStyle.linkSize;
    s.foreground = theme.colors().link;
    return s;
}

// A text button that sits on the right of its row.
QWidget *alignedRight(QWidget *child, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    layout->addWidget(child);
    return row;
}

int characterCount(const QString &text)
{
    // Characters as the user sees them, not UTF-16 units.
    return int(text.toUcs4().size());
}

} // namespace

LoginScreen::LoginScreen(AuthProvider &auth, const Theme &theme, UrlLauncher *urlLauncher,
                         QString serverHost, QWidget *parent)
    : QWidget(parent), _auth(auth), _theme(theme), _urlLauncher(urlLauncher),
      _serverHost(std::move(serverHost))
{
    setObjectName(QStringLiteral("loginScreen"));
    // The kit's scroll area: its scroll bar comes and goes as the pages change, which Qt's
    // own accessibility interface for scroll areas does not survive.
    _scroll = new ScrollArea(this);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_scroll);

    auto *content = new QWidget;
    _content = content;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, kStyle.pageMarginV, 0, kStyle.pageMarginV);
    column->addStretch(1);
    _createMainPage();
    _createVerificationPage();
    column->addWidget(_mainPage, 0, Qt::AlignHCenter);
    column->addWidget(_verifyPage, 0, Qt::AlignHCenter);
    column->addStretch(1);
    _scroll->setWidget(content);
    // The screen paints the window background itself; the scroll area stays see-through.
    content->setAutoFillBackground(false);
    _scroll->viewport()->setAutoFillBackground(false);

    connect(&_auth, &AuthProvider::changed, this, &LoginScreen::build);
    connect(&_theme, &Theme::changed, this, &LoginScreen::_applyTheme);
    _applyTheme();
    _updateColumnWidth();
    build();
}

LoginScreen::~LoginScreen() = default;

void LoginScreen::_createMainPage()
{
    _mainPage = new QWidget;
    _mainPage->setObjectName(QStringLiteral("mainPage"));
    auto *column = new QVBoxLayout(_mainPage);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kStyle.columnSpacing);

    _logo = new LogoView(_theme, _mainPage);
    _logo->setObjectName(QStringLiteral("logo"));
    column->addWidget(_logo, 0, Qt::AlignHCenter);
    column->addSpacing(8);

    auto *titleBlock = new QWidget(_mainPage);
    auto *titleLayout = new QVBoxLayout(titleBlock);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(4);
    _title = makeLabel(titleBlock);
    _subtitle = makeLabel(titleBlock);
    titleLayout->addWidget(_title);
    titleLayout->addWidget(_subtitle);
    column->addWidget(titleBlock);
    column->addSpacing(20);

    _startButton = new AppButton(AppButton::Kind::filled, QString(), _theme, _mainPage);
    _startButton->setObjectName(QStringLiteral("startButton"));
    _startButton->setHeight(kStyle.primaryButtonHeight);
    connect(_startButton, &AppButton::clicked, this, [this] { _auth.signInAnonymous(); });
    column->addWidget(_startButton);

    _passwordButton = new AppButton(AppButton::Kind::outlined, QString(), _theme, _mainPage);
    _passwordButton->setObjectName(QStringLiteral("passwordButton"));
    _passwordButton->setIconName(QStringLiteral("lock_outline"));
    _passwordButton->setHeight(kStyle.primaryButtonHeight);
    connect(_passwordButton, &AppButton::clicked, this, &LoginScreen::_toggleForm);
    column->addWidget(_passwordButton);

    _registerLink = new AppButton(AppButton::Kind::text, QString(), _theme, _mainPage);
    _registerLink->setObjectName(QStringLiteral("registerLink"));
    connect(_registerLink, &AppButton::clicked, this, &LoginScreen::_openRegistration);
    column->addWidget(_registerLink, 0, Qt::AlignHCenter);

    // The credentials form.
    _form = new QWidget(_mainPage);
    _form->setObjectName(QStringLiteral("credentialsForm"));
    auto *form = new QVBoxLayout(_form);
    form->setContentsMargins(0, 4, 0, 0);
    form->setSpacing(kStyle.fieldSpacing);
    _usernameController =
        new RoundedInput(QString(), QString(), QStringLiteral("person_outline"), _theme, _form);
    _usernameController->setObjectName(QStringLiteral("usernameField"));
    _usernameController->lineEdit()->setInputMethodHints(Qt::ImhNoAutoUppercase |
                                                         Qt::ImhNoPredictiveText);
    _passwordController =
        new RoundedInput(QString(), QString(), QStringLiteral("lock_outline"), _theme, _form);
    _passwordController->setObjectName(QStringLiteral("passwordField"));
    _passwordController->setObscurable(true);
    _confirmController =
        new RoundedInput(QString(), QString(), QStringLiteral("lock_outline"), _theme, _form);
    _confirmController->setObjectName(QStringLiteral("confirmField"));
    _confirmController->setObscurable(true);
    _emailController =
        new RoundedInput(QString(), QString(), QStringLiteral("email_outlined"), _theme, _form);
    _emailController->setObjectName(QStringLiteral("emailField"));
    _emailController->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    for (RoundedInput *input :
         {_usernameController, _passwordController, _confirmController, _emailController}) {
        form->addWidget(input);
        connect(input, &RoundedInput::submitted, this, &LoginScreen::_submit);
    }

    auto *actions = new QWidget(_form);
    auto *actionsLayout = new QVBoxLayout(actions);
    actionsLayout->setContentsMargins(0, 6, 0, 0);
    actionsLayout->setSpacing(4);
    _submitButton = new AppButton(AppButton::Kind::filled, QString(), _theme, actions);
    _submitButton->setObjectName(QStringLiteral("submitButton"));
    _submitButton->setHeight(kStyle.submitHeight);
    connect(_submitButton, &AppButton::clicked, this, &LoginScreen::_submit);
    actionsLayout->addWidget(_submitButton);
    _forgotButton = new AppButton(AppButton::Kind::text, QString(), _theme);
    _forgotButton->setObjectName(QStringLiteral("forgotButton"));
    connect(_forgotButton, &AppButton::clicked, this, &LoginScreen::_toggleForgot);
    actionsLayout->addWidget(alignedRight(_forgotButton, actions));
    _registerBackButton = new AppButton(AppButton::Kind::text, QString(), _theme, actions);
    _registerBackButton->setObjectName(QStringLiteral("registerBackButton"));
    connect(_registerBackButton, &AppButton::clicked, this, [this] {
        _isRegister = false;
        build();
    });
    actionsLayout->addWidget(_registerBackButton, 0, Qt::AlignHCenter);
    form->addWidget(actions);
    column->addWidget(_form);

    // The password-recovery panel.
    _recoveryPanel = new Card(_mainPage);
    _recoveryPanel->setObjectName(QStringLiteral("recoveryPanel"));
    auto *recovery = new QVBoxLayout(_recoveryPanel);
    recovery->setContentsMargins(kStyle.recoveryPadding, kStyle.recoveryPadding,
                                 kStyle.recoveryPadding, kStyle.recoveryPadding);
    recovery->setSpacing(kStyle.fieldSpacing);
    _recoveryText = makeLabel(_recoveryPanel, Qt::AlignLeft | Qt::AlignVCenter);
    recovery->addWidget(_recoveryText);
    _forgotUsernameController = new RoundedInput(
        QString(), QString(), QStringLiteral("person_outline"), _theme, _recoveryPanel);
    _forgotUsernameController->setObjectName(QStringLiteral("forgotUsernameField"));
    connect(_forgotUsernameController, &RoundedInput::submitted, this, [this] {
        if (!_auth.isLoading())
            _forgotPassword();
    });
    recovery->addWidget(_forgotUsernameController);
    _resetButton = new AppButton(AppButton::Kind::filled, QString(), _theme, _recoveryPanel);
    _resetButton->setObjectName(QStringLiteral("resetButton"));
    _resetButton->setHeight(kStyle.resetHeight);
    connect(_resetButton, &AppButton::clicked, this, [this] { _forgotPassword(); });
    recovery->addWidget(_resetButton);
    column->addWidget(_recoveryPanel);

    column->addSpacing(12);
    _note = makeLabel(_mainPage);
    _note->setObjectName(QStringLiteral("note"));
    column->addWidget(_note);

    auto *links = new QWidget(_mainPage);
    auto *linksLayout = new QHBoxLayout(links);
    linksLayout->setContentsMargins(0, 0, 0, 0);
    linksLayout->setSpacing(0);
    _privacyLink = new AppButton(AppButton::Kind::text, QString(), _theme, links);
    _privacyLink->setObjectName(QStringLiteral("privacyLink"));
    _privacyLink->setStyleFunction(linkStyle);
    connect(_privacyLink, &AppButton::clicked, this,
            [this] { _openLink(QStringLiteral("/privacy/")); });
    _linkSeparator = new QLabel(QStringLiteral("  •  "), links);
    _termsLink = new AppButton(AppButton::Kind::text, QString(), _theme, links);
    _termsLink->setObjectName(QStringLiteral("termsLink"));
    _termsLink->setStyleFunction(linkStyle);
    connect(_termsLink, &AppButton::clicked, this,
            [this] { _openLink(QStringLiteral("/terms/")); });
    linksLayout->addStretch(1);
    linksLayout->addWidget(_privacyLink);
    linksLayout->addWidget(_linkSeparator);
    linksLayout->addWidget(_termsLink);
    linksLayout->addStretch(1);
    column->addWidget(links);

    _errorLine = makeLabel(_mainPage);
    _errorLine->setObjectName(QStringLiteral("errorLine"));
    column->addWidget(_errorLine);

    _busyIndicator = new ProgressRing(_theme, _mainPage);
    _busyIndicator->setObjectName(QStringLiteral("busyIndicator"));
    _busyIndicator->setStyleFunction([](const Theme &theme) {
        ProgressRingStyle s = ProgressRingStyle::fromTheme(theme);
        s.diameter = kStyle.busyDiameter;
        s.strokeWidth = 2;
        return s;
    });
    column->addWidget(_busyIndicator, 0, Qt::AlignHCenter);
}

void LoginScreen::_createVerificationPage()
{
    _verifyPage = new QWidget;
    _verifyPage->setObjectName(QStringLiteral("verificationPage"));
    auto *column = new QVBoxLayout(_verifyPage);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kStyle.columnSpacing);

    _envelope = new Icon(QStringLiteral("mark_email_read_outlined"), kStyle.envelopeSize, _theme,
                         _verifyPage);
    column->addWidget(_envelope, 0, Qt::AlignHCenter);
    _verifyTitle = makeLabel(_verifyPage);
    column->addWidget(_verifyTitle);
    _verifyText = makeLabel(_verifyPage);
    _verifyText->setObjectName(QStringLiteral("verificationText"));
    column->addWidget(_verifyText);
    column->addSpacing(8);

    _codeController =
        new RoundedInput(QString(), QString(), QStringLiteral("pin_outlined"), _theme, _verifyPage);
    _codeController->setObjectName(QStringLiteral("codeField"));
    _codeController->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    connect(_codeController, &RoundedInput::submitted, this, [this] {
        if (!_auth.isLoading() && !_verifying)
            _verifyCode();
    });
    column->addWidget(_codeController);

    _verifyButton = new AppButton(AppButton::Kind::filled, QString(), _theme, _verifyPage);
    _verifyButton->setObjectName(QStringLiteral("verifyButton"));
    _verifyButton->setHeight(kStyle.submitHeight);
    connect(_verifyButton, &AppButton::clicked, this, [this] { _verifyCode(); });
    column->addWidget(_verifyButton);

    auto *links = new QWidget(_verifyPage);
    auto *linksLayout = new QVBoxLayout(links);
    linksLayout->setContentsMargins(0, 0, 0, 0);
    linksLayout->setSpacing(2);
    _resendButton = new AppButton(AppButton::Kind::text, QString(), _theme, links);
    _resendButton->setObjectName(QStringLiteral("resendButton"));
    connect(_resendButton, &AppButton::clicked, this, [this] { _resendCode(); });
    linksLayout->addWidget(_resendButton, 0, Qt::AlignHCenter);
    _verifyBackButton = new AppButton(AppButton::Kind::text, QString(), _theme, links);
    _verifyBackButton->setObjectName(QStringLiteral("verificationBackButton"));
    connect(_verifyBackButton, &AppButton::clicked, this, &LoginScreen::_skipVerification);
    linksLayout->addWidget(_verifyBackButton, 0, Qt::AlignHCenter);
    column->addWidget(links);

    _verifyErrorLine = makeLabel(_verifyPage);
    _verifyErrorLine->setObjectName(QStringLiteral("verificationErrorLine"));
    column->addWidget(_verifyErrorLine);
}

QString LoginScreen::_t(const QString &english, const QString &russian) const
{
    return localizationsOf(this).isRussian() ? russian : english;
}

int LoginScreen::columnWidthFor(int windowWidth)
{
    return windowWidth >= 600 ? 340 : std::max(windowWidth - 64, 0);
}

void LoginScreen::build()
{
    const bool busy = _auth.isLoading();
    const bool verifying = _step == kCodeSent;
    _mainPage->setVisible(!verifying);
    _verifyPage->setVisible(verifying);

    // Main page.
    _logo->setAccessibleName(_t(QStringLiteral("Karvo"), QStringLiteral(u"Карво")));
    _title->setText(_t(QStringLiteral("Karvo"), QStringLiteral(u"Карво")));
    _subtitle->setText(
        _t(QStringLiteral("Free task planner"), QStringLiteral(u"Бесплатный планировщик задач")));
    _startButton->setText(_t(QStringLiteral("Start without registration"),
                             QStringLiteral(u"Начать без регистрации")));
    _startButton->setDisabledByState(busy);
    const bool signInFormShown = _showForm && !_isRegister;
    _passwordButton->setText(
        signInFormShown
            ? _t(QStringLiteral("Hide form"), QStringLiteral(u"Скрыть форму"))
            : _t(QStringLiteral("Sign in with password"), QStringLiteral(u"Войти с паролем")));
    _passwordButton->setDisabledByState(busy);
    _registerLink->setText(_t(QStringLiteral("Don't have an account? Register"),
                              QStringLiteral(u"Нет аккаунта? Зарегистрироваться")));
    _registerLink->setVisible(!(_showForm && _isRegister));

    _form->setVisible(_showForm);
    const QString username = _t(QStringLiteral("Username"), QStringLiteral(u"Логин"));
    const QString password = _t(QStringLiteral("Password"), QStringLiteral(u"Пароль"));
    _usernameController->setLabel(username);
    _usernameController->setHint(
        _isRegister
            ? QString(_t(QStringLiteral("e.g. "), QStringLiteral(u"например: ")) + kExampleLogin)
            : _t(QStringLiteral("your username"), QStringLiteral(u"ваш логин")));
    _passwordController->setLabel(password);
    _passwordController->setHint(
        _isRegister
            ? _t(QStringLiteral("minimum 6 characters"), QStringLiteral(u"минимум 6 символов"))
            : _t(QStringLiteral("your password"), QStringLiteral(u"ваш пароль")));
    _confirmController->setLabel(
        _t(QStringLiteral("Confirm password"), QStringLiteral(u"Подтвердите пароль")));
    _confirmController->setHint(
        _t(QStringLiteral("repeat password"), QStringLiteral(u"повторите пароль")));
    _confirmController->setVisible(_isRegister);
    _emailController->setLabel(_t(QStringLiteral("Email"), QStringLiteral(u"Почта")));
    _emailController->setHint(kExampleEmail);
    _emailController->setVisible(_isRegister);
    const QString showTip = _t(QStringLiteral("Show password"), QStringLiteral(u"Показать пароль"));
    const QString hideTip = _t(QStringLiteral("Hide password"), QStringLiteral(u"Скрыть пароль"));
    _passwordController->setEyeToolTips(showTip, hideTip);
    _confirmController->setEyeToolTips(showTip, hideTip);
    _submitButton->setText(
        _isRegister ? _t(QStringLiteral("Register"), QStringLiteral(u"Зарегистрироваться"))
                    : _t(QStringLiteral("Sign In"), QStringLiteral(u"Войти")));
    _submitButton->setBusy(busy);
    _forgotButton->parentWidget()->setVisible(!_isRegister);
    _forgotButton->setText(
        _showForgot ? _t(QStringLiteral("Back"), QStringLiteral(u"Назад"))
                    : _t(QStringLiteral("Forgot password?"), QStringLiteral(u"Забыли пароль?")));
    _registerBackButton->setText(_t(QStringLiteral("Back"), QStringLiteral(u"Назад")));
    _registerBackButton->setVisible(_isRegister);

    // Shown by its own flag only: it stays when the form is hidden.
    _recoveryPanel->setVisible(_showForgot);
    _recoveryText->setText(_t(
        QStringLiteral("Enter your username — a new password will be sent to your linked email."),
        QStringLiteral(u"Введите логин — новый пароль будет отправлен на привязанную почту.")));
    _forgotUsernameController->setLabel(username);
    _forgotUsernameController->setHint(
        _t(QStringLiteral("your username"), QStringLiteral(u"ваш логин")));
    _resetButton->setText(
        _t(QStringLiteral("Reset password"), QStringLiteral(u"Восстановить пароль")));
    _resetButton->setBusy(busy);

    _note->setText(_t(QStringLiteral("Without registration — data is stored on device.\n"
                                     "Create an account to sync between devices."),
                      QStringLiteral(u"Без регистрации — данные хранятся на устройстве.\n"
                                     u"Создайте аккаунт для синхронизации между устройствами.")));
    _privacyLink->setText(
        _t(QStringLiteral("Privacy Policy"), QStringLiteral(u"Политика конфиденциальности")));
    _termsLink->setText(
        _t(QStringLiteral("Terms of Use"), QStringLiteral(u"Условия использования")));

    const std::optional<QString> &error = _auth.error();
    const QString message = error ? _friendlyError(*error, localizationsOf(this)) : QString();
    _errorLine->setText(message);
    _errorLine->setVisible(error.has_value());
    _busyIndicator->setVisible(busy);

    // Verification step.
    _verifyTitle->setText(_t(QStringLiteral("Email"), QStringLiteral(u"Почта")));
    const QString address = _emailController->text().trimmed();
    _verifyText->setText(_t(QStringLiteral("Enter the code sent to ") + address +
                                QStringLiteral(" to complete registration."),
                            QStringLiteral(u"Введите код, отправленный на ") + address +
                                QStringLiteral(u", для завершения регистрации.")));
    _codeController->setLabel(_t(QStringLiteral("Code"), QStringLiteral(u"Код")));
    _codeController->setHint(_t(QStringLiteral("6-digit code"), QStringLiteral(u"6-значный код")));
    _verifyButton->setText(_t(QStringLiteral("Verify"), QStringLiteral(u"Подтвердить")));
    _verifyButton->setBusy(busy || _verifying);
    _resendButton->setText(_t(QStringLiteral("Resend"), QStringLiteral(u"Повторить")));
    _resendButton->setDisabledByState(busy || _verifying);
    _verifyBackButton->setText(_t(QStringLiteral("Back"), QStringLiteral(u"Назад")));
    _verifyErrorLine->setText(message);
    _verifyErrorLine->setVisible(error.has_value());
    _updateContentHeight();
}

void LoginScreen::_updateContentHeight()
{
    // Word-wrapped texts make the column's height depend on its width, which the scroll
    // area does not ask for: the height is set from the column's own width, so that a tall
    // page scrolls instead of being squeezed.
    for (QWidget *page : {_mainPage, _verifyPage}) {
        const int height = page->heightForWidth(page->width());
        page->setMinimumHeight(std::max(height, 0));
    }
    QWidget *shown = _step == kCodeSent ? _verifyPage : _mainPage;
    _content->setMinimumHeight(shown->minimumHeight() + 2 * kStyle.pageMarginV);
}

void LoginScreen::_applyTheme()
{
    const ThemeColors &c = _theme.colors();
    setLabelStyle(_title, _theme.font(kStyle.titleSize, 700), c.text);
    setLabelStyle(_subtitle, _theme.font(kStyle.subtitleSize), c.textSecondary);
    setLabelStyle(_recoveryText, _theme.font(kStyle.recoveryTextSize), c.text);
    setLabelStyle(_note, _theme.font(kStyle.noteSize), c.textSecondary);
    setLabelStyle(_linkSeparator, _theme.font(kStyle.linkSize), c.textSecondary);
    setLabelStyle(_errorLine, _theme.font(kStyle.errorSize), kStyle.error);
    setLabelStyle(_verifyTitle, _theme.font(kStyle.verifyTitleSize, 700), c.text);
    setLabelStyle(_verifyText, _theme.font(kStyle.verifyTextSize), c.text);
    setLabelStyle(_verifyErrorLine, _theme.font(kStyle.errorSize), kStyle.error);
    _envelope->setColor(c.accent);
    static_cast<Card *>(_recoveryPanel)->setColors(c.neutralFill, c.divider);
    // A slim scroll bar in the theme's colours instead of the platform's.
    QColor handle = c.textSecondary;
    handle.setAlphaF(0.5);
    _scroll->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: transparent; width: %1px; margin: 2px; }"
                       "QScrollBar::handle:vertical { background: %2; border-radius: %3px; "
                       "min-height: 32px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical "
                       "{ background: transparent; }")
            .arg(kStyle.scrollBarWidth)
            .arg(handle.name(QColor::HexArgb))
            .arg((kStyle.scrollBarWidth - 4) / 2));
    _updateContentHeight();
    update();
}

void LoginScreen::_updateColumnWidth()
{
    const int width = columnWidthFor(window()->width());
    _mainPage->setFixedWidth(width);
    _verifyPage->setFixedWidth(width);
    _updateContentHeight();
}

void LoginScreen::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LocaleChange)
        build();
    QWidget::changeEvent(event);
}

void LoginScreen::resizeEvent(QResizeEvent *event)
{
    _updateColumnWidth();
    QWidget::resizeEvent(event);
}

void LoginScreen::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), _theme.colors().windowBackground);
}

void LoginScreen::_toggleForm()
{
    // Opens the form in sign-in mode, switches a registration form to sign-in mode, or
    // hides a sign-in form.
    _showForm = _showForm ? _isRegister : true;
    _isRegister = false;
    build();
}

void LoginScreen::_openRegistration()
{
    _showForm = true;
    _isRegister = true;
    _showForgot = false;
    build();
}

void LoginScreen::_toggleForgot()
{
    _showForgot = !_showForgot;
    build();
}

void LoginScreen::_submit()
{
    if (_auth.isLoading())
        return;
    if (_isRegister)
        _registerWithCredentials();
    else
        _loginWithCredentials();
}

void LoginScreen::_openLink(const QString &path)
{
    if (!_urlLauncher)
        return;
    const QUrl url(QStringLiteral("https://") + _serverHost + path);
    if (UrlLauncher::isOpenable(url))
        _urlLauncher->openUrl(url);
}

QCoro::Task<void> LoginScreen::_loginWithCredentials()
{
    const QString login = _usernameController->text().trimmed();
    const QString password = _passwordController->text();
    if (login.isEmpty() || password.isEmpty())
        co_return;
    try {
        // The router leaves the screen once a token is stored; a failure shows in the error
        // line.
        co_await _auth.loginWithCredentials(login, password);
    } catch (...) {
        // AuthProvider keeps failures as its error text; nothing else may escape.
    }
}

QCoro::Task<void> LoginScreen::_registerWithCredentials()
{
    const QString login = _usernameController->text().trimmed();
    const QString password = _passwordController->text();
    const QString confirmation = _confirmController->text();
    const QString email = _emailController->text().trimmed();
    if (login.isEmpty() || password.isEmpty())
        co_return;
    // The mismatch is reported before the length.
    if (password != confirmation) {
        _auth.setError(
            _t(QStringLiteral("Passwords don't match"), QStringLiteral(u"Пароли не совпадают")));
        co_return;
    }
    if (characterCount(password) < kMinPasswordLength) {
        _auth.setError(_t(QStringLiteral("Password must be at least 6 characters."),
                          QStringLiteral(u"Пароль должен быть не менее 6 символов.")));
        co_return;
    }

    QPointer<LoginScreen> self(this);
    AuthProvider &auth = _auth;
    try {
        if (email.isEmpty()) {
            co_await auth.registerWithCredentials(login, password);
            co_return;
        }
        // Keeps this screen open when the registration signs the user in.
        auth.setPendingEmailVerification(true);
        co_await auth.registerWithCredentials(login, password);
        if (!auth.isLoggedIn()) {
            auth.setPendingEmailVerification(false);
            co_return;
        }
        const bool sent = co_await auth.setEmail(email);
        if (!self || !sent) {
            // Signed in without a confirmed address: the router opens the home screen.
            auth.setPendingEmailVerification(false);
            co_return;
        }
        _step = kCodeSent;
        build();
    } catch (...) {
        auth.setPendingEmailVerification(false);
    }
}

QCoro::Task<void> LoginScreen::_verifyCode()
{
    const QString code = _codeController->text().trimmed();
    if (code.isEmpty())
        co_return;
    QPointer<LoginScreen> self(this);
    AuthProvider &auth = _auth;
    _verifying = true;
    build();
    bool verified = false;
    try {
        // The server judges the code; it is not checked for length or digits here.
        verified = co_await auth.verifyEmail(code);
    } catch (...) {
    }
    if (!self)
        co_return;
    _verifying = false;
    build();
    if (!verified)
        co_return;
    Snackbar::showMessage(this,
                          _t(QStringLiteral("Registration complete! Welcome!"),
                             QStringLiteral(u"Регистрация завершена! Добро пожаловать!")),
                          _theme);
    // The router now opens the home screen.
    auth.setPendingEmailVerification(false);
}

QCoro::Task<void> LoginScreen::_resendCode()
{
    const QString address = _emailController->text().trimmed();
    if (address.isEmpty())
        co_return;
    QPointer<LoginScreen> self(this);
    _verifying = true;
    build();
    try {
        co_await _auth.setEmail(address);
    } catch (...) {
    }
    if (!self)
        co_return;
    _verifying = false;
    build();
}

void LoginScreen::_skipVerification()
{
    // Signed in already: the router opens the home screen; the address can be confirmed
    // later from the profile.
    _auth.setPendingEmailVerification(false);
}

QCoro::Task<void> LoginScreen::_forgotPassword()
{
    const QString login = _forgotUsernameController->text().trimmed();
    if (login.isEmpty()) {
        _auth.setError(_t(QStringLiteral("Username"), QStringLiteral(u"Логин")));
        co_return;
    }
    QPointer<LoginScreen> self(this);
    bool sent = false;
    try {
        sent = co_await _auth.forgotPassword(login);
    } catch (...) {
    }
    if (!self || !sent)
        co_return;
    _showForgot = false;
    build();
    Snackbar::showMessage(this,
                          _t(QStringLiteral("New password sent to your email!"),
                             QStringLiteral(u"Новый пароль отправлен на почту!")),
                          _theme);
}

QString LoginScreen::_friendlyError(const QString &text, const AppLocalizations &l10n)
{
    struct Row {
        QStringList needles;
        QString english;
        QString russian;
    };
    // First match wins; an empty message keeps the text as it is.
    static const QList<Row> rows = {
        {{QStringLiteral("Invalid username or password"), QStringLiteral("401")},
         QStringLiteral("Wrong username or password."),
         QStringLiteral(u"Неверный логин или пароль.")},
        {{QStringLiteral("Username already taken"), QStringLiteral("409")},
         QStringLiteral("This username is already taken. Choose another."),
         QStringLiteral(u"Этот логин уже занят. Выберите другой.")},
        {{QStringLiteral("SocketException"), QStringLiteral("Connection")},
         QStringLiteral("No connection to server."),
         QStringLiteral(u"Нет соединения с сервером.")},
        {{QStringLiteral("AuthorizationError")},
         QStringLiteral("Sign In with Apple is not available on this device."),
         QStringLiteral(u"Sign In with Apple недоступен на этом устройстве.")},
        {{QStringLiteral(u"Пароли не совпадают"), QStringLiteral("Passwords don't match")},
         QStringLiteral("Passwords don't match"),
         QStringLiteral(u"Пароли не совпадают")},
        {{QStringLiteral(u"Пароль должен быть"), QStringLiteral("Password must be")},
         QString(),
         QString()},
        {{QStringLiteral("User not found"), QStringLiteral("404")},
         QStringLiteral("User not found."),
         QStringLiteral(u"Пользователь не найден.")},
        {{QStringLiteral("No verified email")},
         QStringLiteral("No email linked. Password recovery is not possible."),
         QStringLiteral(u"К аккаунту не привязана почта. Восстановление невозможно.")},
        {{QStringLiteral("Failed to send")},
         QStringLiteral("Failed to send email. Try again later."),
         QStringLiteral(u"Не удалось отправить письмо. Попробуйте позже.")},
        {{QStringLiteral("Invalid verification code"), QStringLiteral("Invalid code")},
         QStringLiteral("Invalid verification code."),
         QStringLiteral(u"Неверный код подтверждения.")},
        {{QStringLiteral("Code expired"), QStringLiteral("expired")},
         QStringLiteral("Code expired. Request a new one."),
         QStringLiteral(u"Код истёк. Запросите новый.")},
        {{QStringLiteral("email is already in use"), QStringLiteral("Email already")},
         QStringLiteral("This email is already in use."),
         QStringLiteral(u"Этот email уже используется.")},
        {{QStringLiteral("Invalid email")},
         QStringLiteral("Invalid email format."),
         QStringLiteral(u"Неверный формат email.")},
    };
    for (const Row &row : rows) {
        const bool matches = std::any_of(row.needles.begin(), row.needles.end(),
                                         [&](const QString &n) { return text.contains(n); });
        if (!matches)
            continue;
        if (row.english.isEmpty())
            return text;
        return l10n.isRussian() ? row.russian : row.english;
    }
    return text;
}

} // namespace karvo
