#pragma once

#include "screens/auth/credentials_form.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QScrollArea;

namespace karvo {

class AppLocalizations;
class AuthProvider;
class LoginMainPage;
class PageColumn;
class Theme;
class UrlLauncher;
class VerificationPage;
struct LoginTexts;

// The first screen of a user without a session: start anonymously, sign in, register (with
// an optional e-mail address confirmed by a mailed code on a second step), or have a new
// password mailed. Every operation is a call on AuthProvider, whose busy flag and error text
// drive the buttons and the error line; the screen checks the input, chooses the mode and
// maps error texts to messages. The router leaves the screen by itself once a session exists
// and no e-mail confirmation is awaited.
//
// Both pages are built once and only shown, hidden and relabelled afterwards: no widget of
// the screen is destroyed before the screen itself.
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
    void _createPages();
    void _connectPages();
    // Texts of the language in effect.
    void _setTexts();
    // Brings the pages in line with the screen's mode and the session state.
    void build();
    void _applyMode();
    void _applyBusy();
    // Shows the session state's error on both pages; true when it is a new one.
    bool _applyError();
    QLabel *_shownErrorLine() const;
    void _applyTheme();
    void _updateColumnWidth();
    const LoginTexts &_texts() const;
    FormMode _formMode() const;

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
    // The error text whose message was last shown: a new one is scrolled into view.
    std::optional<QString> _shownError;

    QScrollArea *_scroll = nullptr;
    PageColumn *_column = nullptr;
    LoginMainPage *_mainPage = nullptr;
    VerificationPage *_verifyPage = nullptr;
};

} // namespace karvo
