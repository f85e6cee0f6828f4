#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <QCoroTask>

#include <optional>

class QLabel;
class QScrollArea;

namespace karvo {

class AppButton;
class AppLocalizations;
class AuthProvider;
class Icon;
class ProgressRing;
class RoundedInput;
class Theme;
class UrlLauncher;

// The first screen of a user without a session: start anonymously, sign in, register (with
// an optional e-mail address confirmed by a mailed code on a second step), or have a new
// password mailed. Every operation is a call on AuthProvider, whose busy flag and error text
// drive the buttons and the error line; the screen checks the input, chooses the mode and
// maps error texts to messages. The router leaves the screen by itself once a session exists
// and no e-mail confirmation is awaited.
class LoginScreen : public QWidget {
    Q_OBJECT
public:
    // urlLauncher may be null (the two links then do nothing); serverHost is "host[:port]".
    LoginScreen(AuthProvider &auth, const Theme &theme, UrlLauncher *urlLauncher,
                QString serverHost, QWidget *parent = nullptr);
    ~LoginScreen() override;

    // The message shown for an error text: the first matching row of a fixed table, in the
    // language of l10n; a text that matches nothing is shown unchanged.
    static QString _friendlyError(const QString &text, const AppLocalizations &l10n);

    // The side width of the column: 340 in a window at least 600 wide, else the window's width
    // less 64.
    static int columnWidthFor(int windowWidth);

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void _createMainPage();
    void _createVerificationPage();
    // Brings every widget in line with the screen's state, the session state and the
    // language.
    void build();
    void _applyTheme();
    void _updateColumnWidth();
    void _updateContentHeight();
    QString _t(const QString &english, const QString &russian) const;

    void _toggleForm();
    void _openRegistration();
    void _toggleForgot();
    void _submit();
    void _openLink(const QString &path);

    QCoro::Task<void> _loginWithCredentials();
    QCoro::Task<void> _registerWithCredentials();
    QCoro::Task<void> _forgotPassword();
    QCoro::Task<void> _verifyCode();
    QCoro::Task<void> _resendCode();
    void _skipVerification();

    AuthProvider &_auth;
    const Theme &_theme;
    UrlLauncher *_urlLauncher;
    QString _serverHost;

    bool _showForm = false;
    bool _isRegister = false;
    bool _showForgot = false;
    std::optional<QString> _step;
    bool _verifying = false;

    QScrollArea *_scroll = nullptr;
    QWidget *_content = nullptr;
    QWidget *_mainPage = nullptr;
    QWidget *_verifyPage = nullptr;

    // Main page.
    QWidget *_logo = nullptr;
    QLabel *_title = nullptr;
    QLabel *_subtitle = nullptr;
    AppButton *_startButton = nullptr;
    AppButton *_passwordButton = nullptr;
    AppButton *_registerLink = nullptr;
    QWidget *_form = nullptr;
    RoundedInput *_usernameController = nullptr;
    RoundedInput *_passwordController = nullptr;
    RoundedInput *_confirmController = nullptr;
    RoundedInput *_emailController = nullptr;
    AppButton *_submitButton = nullptr;
    AppButton *_forgotButton = nullptr;
    AppButton *_registerBackButton = nullptr;
    QWidget *_recoveryPanel = nullptr;
    QLabel *_recoveryText = nullptr;
    RoundedInput *_forgotUsernameController = nullptr;
    AppButton *_resetButton = nullptr;
    QLabel *_note = nullptr;
    AppButton *_privacyLink = nullptr;
    QLabel *_linkSeparator = nullptr;
    AppButton *_termsLink = nullptr;
    QLabel *_errorLine = nullptr;
    ProgressRing *_busyIndicator = nullptr;

    // Verification step.
    Icon *_envelope = nullptr;
    QLabel *_verifyTitle = nullptr;
    QLabel *_verifyText = nullptr;
    RoundedInput *_codeController = nullptr;
    AppButton *_verifyButton = nullptr;
    AppButton *_resendButton = nullptr;
    AppButton *_verifyBackButton = nullptr;
    QLabel *_verifyErrorLine = nullptr;
};

} // namespace karvo
