#include "screens/auth/login_screen.h"

#include "components/ui/language_marker.h"
#include "components/ui/rounded_input.h"
#include "components/ui/scroll_area.h"
#include "components/ui/snackbar.h"
#include "l10n/app_localizations.h"
#include "platform/url_launcher.h"
#include "providers/auth_provider.h"
#include "screens/auth/legal_links.h"
#include "screens/auth/login_footer.h"
#include "screens/auth/login_main_page.h"
#include "screens/auth/login_style.h"
#include "screens/auth/login_texts.h"
#include "screens/auth/page_column.h"
#include "screens/auth/recovery_panel.h"
#include "screens/auth/verification_page.h"
#include "theme/theme.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace karvo {

namespace {

const QString kCodeSent = QStringLiteral("codeSent");
constexpr int kMinPasswordLength = 6;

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
    _createPages();
    _connectPages();
    connect(&_auth, &AuthProvider::changed, this, &LoginScreen::build);
    connect(&_theme, &Theme::changed, this, &LoginScreen::_applyTheme);
    _applyTheme();
    _updateColumnWidth();
    _setTexts();
    build();
}

LoginScreen::~LoginScreen() = default;

void LoginScreen::_createPages()
{
    // The kit's scroll area: its scroll bar comes and goes as the pages change, which Qt's
    // own accessibility interface for scroll areas does not survive.
    _scroll = new ScrollArea(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_scroll);

    _column = new PageColumn(kLoginStyle.pageMarginV);
    _mainPage = new LoginMainPage(_theme, _column);
    _verifyPage = new VerificationPage(_theme, _column);
    _column->addPage(_mainPage);
    _column->addPage(_verifyPage);
    _scroll->setWidget(_column);
    // The screen paints the window background itself; the scroll area stays see-through.
    _column->setAutoFillBackground(false);
    _scroll->viewport()->setAutoFillBackground(false);
}

void LoginScreen::_connectPages()
{
    connect(_mainPage, &LoginMainPage::startRequested, this, [this] { _auth.signInAnonymous(); });
    connect(_mainPage, &LoginMainPage::passwordButtonClicked, this, &LoginScreen::_toggleForm);
    connect(_mainPage, &LoginMainPage::registrationRequested, this,
            &LoginScreen::_openRegistration);

    CredentialsForm *form = _mainPage->form();
    connect(form, &CredentialsForm::submitRequested, this, &LoginScreen::_submit);
    connect(form, &CredentialsForm::forgotToggleRequested, this, &LoginScreen::_toggleForgot);
    connect(form, &CredentialsForm::signInModeRequested, this, [this] {
        _isRegister = false;
        build();
    });
    connect(_mainPage->recoveryPanel(), &RecoveryPanel::resetRequested, this, [this] {
        if (!_auth.isLoading())
            _forgotPassword();
    });
    LegalLinks *links = _mainPage->footer()->links();
    connect(links, &LegalLinks::privacyRequested, this,
            [this] { _openLink(QStringLiteral("/privacy/")); });
    connect(links, &LegalLinks::termsRequested, this,
            [this] { _openLink(QStringLiteral("/terms/")); });

    connect(_verifyPage, &VerificationPage::verifyRequested, this, [this] {
        if (!_auth.isLoading() && !_verifying)
            _verifyCode();
    });
    connect(_verifyPage, &VerificationPage::resendRequested, this, [this] { _resendCode(); });
    connect(_verifyPage, &VerificationPage::backRequested, this, &LoginScreen::_skipVerification);
}

const LoginTexts &LoginScreen::_texts() const
{
    return LoginTexts::of(uiLanguageOf(this));
}

FormMode LoginScreen::_formMode() const
{
    if (!_showForm)
        return FormMode::hidden;
    return _isRegister ? FormMode::registration : FormMode::signIn;
}

int LoginScreen::columnWidthFor(int windowWidth)
{
    return windowWidth >= 600 ? 340 : std::max(windowWidth - 64, 0);
}

void LoginScreen::_setTexts()
{
    const LoginTexts &texts = _texts();
    _mainPage->setTexts(texts);
    _verifyPage->setTexts(texts);
    // The page scrolls with the keys, so it is a stop of its own: it is named after the app.
    _scroll->setAccessibleName(texts.productName);
    // The error message is chosen in the language in effect too.
    _applyError();
    _column->layOutNow();
}

void LoginScreen::build()
{
    _applyMode();
    _applyBusy();
    const bool newError = _applyError();
    _column->layOutNow();
    // A new error line may lie below the edge of a short window.
    if (newError)
        _scroll->ensureWidgetVisible(_shownErrorLine());
}

QLabel *LoginScreen::_shownErrorLine() const
{
    return _step == kCodeSent ? _verifyPage->errorLine() : _mainPage->errorLine();
}

void LoginScreen::_applyMode()
{
    const bool verifying = _step == kCodeSent;
    _mainPage->setVisible(!verifying);
    _verifyPage->setVisible(verifying);
    _mainPage->setMode(_formMode(), _showForgot);
    _verifyPage->setAddress(_mainPage->form()->emailController()->text().trimmed());
}

void LoginScreen::_applyBusy()
{
    const bool busy = _auth.isLoading();
    _mainPage->setBusy(busy);
    _verifyPage->setBusy(busy || _verifying);
}

bool LoginScreen::_applyError()
{
    // Without an error of its own the line tells why the app came back here, when the server
    // ended the session.
    std::optional<QString> error = _auth.error();
    QString message;
    if (error)
        message = _friendlyError(*error, localizationsOf(this));
    else if (_auth.sessionExpired())
        error = message = _texts().sessionEnded;
    for (QLabel *line : {_mainPage->errorLine(), _verifyPage->errorLine()}) {
        line->setText(message);
        line->setVisible(error.has_value());
    }
    const bool isNew = error && error != _shownError;
    _shownError = error;
    return isNew;
}

void LoginScreen::_applyTheme()
{
    // A slim scroll bar in the theme's colours instead of the platform's.
    QColor handle = _theme.colors().textSecondary;
    handle.setAlphaF(0.5);
    _scroll->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: transparent; width: %1px; margin: 2px; }"
                       "QScrollBar::handle:vertical { background: %2; border-radius: %3px; "
                       "min-height: 32px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical "
                       "{ background: transparent; }")
            .arg(kLoginStyle.scrollBarWidth)
            .arg(handle.name(QColor::HexArgb))
            .arg((kLoginStyle.scrollBarWidth - 4) / 2));
    update();
}

void LoginScreen::_updateColumnWidth()
{
    const int width = columnWidthFor(window()->width());
    _mainPage->setFixedWidth(width);
    _verifyPage->setFixedWidth(width);
}

void LoginScreen::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LocaleChange)
        _setTexts();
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
    CredentialsForm *form = _mainPage->form();
    const QString login = form->usernameController()->text().trimmed();
    const QString password = form->passwordController()->text();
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
    CredentialsForm *form = _mainPage->form();
    const QString login = form->usernameController()->text().trimmed();
    const QString password = form->passwordController()->text();
    const QString confirmation = form->confirmController()->text();
    const QString email = form->emailController()->text().trimmed();
    if (login.isEmpty() || password.isEmpty())
        co_return;
    // The mismatch is reported before the length.
    if (password != confirmation) {
        _auth.setError(_texts().passwordsDontMatch);
        co_return;
    }
    if (characterCount(password) < kMinPasswordLength) {
        _auth.setError(_texts().passwordTooShort);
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
    const QString code = _verifyPage->codeController()->text().trimmed();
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
    Snackbar::showMessage(this, _texts().registrationComplete, _theme);
    // The router now opens the home screen.
    auth.setPendingEmailVerification(false);
}

QCoro::Task<void> LoginScreen::_resendCode()
{
    const QString address = _mainPage->form()->emailController()->text().trimmed();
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
    const QString login = _mainPage->recoveryPanel()->forgotUsernameController()->text().trimmed();
    if (login.isEmpty()) {
        _auth.setError(_texts().username);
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
    Snackbar::showMessage(this, _texts().newPasswordSent, _theme);
}

QString LoginScreen::_friendlyError(const QString &text, const AppLocalizations &l10n)
{
    struct Row {
        QStringList needles;
        QString LoginTexts::*message; // none: the text is shown as it is
    };
    // First match wins.
    static const QList<Row> rows = {
        {{QStringLiteral("Invalid username or password"), QStringLiteral("401")},
         &LoginTexts::wrongCredentials},
        {{QStringLiteral("Username already taken"), QStringLiteral("409")},
         &LoginTexts::usernameTaken},
        // A server that answers with a certificate nobody trusts is not a server that is down.
        {{QStringLiteral("certificate is not trusted")}, &LoginTexts::untrustedCertificate},
        {{QStringLiteral("SocketException"), QStringLiteral("Connection")},
         &LoginTexts::noConnection},
        {{QStringLiteral("AuthorizationError")}, &LoginTexts::appleSignInUnavailable},
        {{QStringLiteral(u"Пароли не совпадают"), QStringLiteral("Passwords don't match")},
         &LoginTexts::passwordsDontMatch},
        {{QStringLiteral(u"Пароль должен быть"), QStringLiteral("Password must be")}, nullptr},
        {{QStringLiteral("User not found"), QStringLiteral("404")}, &LoginTexts::userNotFound},
        {{QStringLiteral("No verified email")}, &LoginTexts::noVerifiedEmail},
        {{QStringLiteral("Failed to send")}, &LoginTexts::sendFailed},
        {{QStringLiteral("Invalid verification code"), QStringLiteral("Invalid code")},
         &LoginTexts::invalidCode},
        {{QStringLiteral("Code expired"), QStringLiteral("expired")}, &LoginTexts::codeExpired},
        {{QStringLiteral("email is already in use"), QStringLiteral("Email already")},
         &LoginTexts::emailInUse},
        {{QStringLiteral("Invalid email")}, &LoginTexts::invalidEmail},
    };
    const LoginTexts &texts = LoginTexts::of(uiLanguageOf(l10n));
    for (const Row &row : rows) {
        const bool matches = std::any_of(row.needles.begin(), row.needles.end(),
                                         [&](const QString &n) { return text.contains(n); });
        if (matches)
            return row.message ? texts.*row.message : text;
    }
    return text;
}

} // namespace karvo
