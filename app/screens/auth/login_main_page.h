#pragma once

#include "screens/auth/credentials_form.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace karvo {

class AppButton;
class LoginFooter;
class ProgressRing;
class RecoveryPanel;
class Theme;
struct LoginTexts;

// The login screen's main page, top to bottom: logo, name and subtitle, the anonymous start,
// the password and registration buttons, the credentials form, the recovery panel, the
// footer, the error line and the busy indicator. Built once; modes show and hide parts.
class LoginMainPage : public QWidget {
    Q_OBJECT
public:
    explicit LoginMainPage(const Theme &theme, QWidget *parent = nullptr);

    void setTexts(const LoginTexts &texts);
    void setMode(FormMode formMode, bool recoveryShown);
    void setBusy(bool busy);

    CredentialsForm *form() const { return _form; }
    RecoveryPanel *recoveryPanel() const { return _recoveryPanel; }
    LoginFooter *footer() const { return _footer; }
    QLabel *errorLine() const { return _errorLine; }

Q_SIGNALS:
    void startRequested();
    // "Sign in with password" / "Hide form".
    void passwordButtonClicked();
    // "Don't have an account? Register".
    void registrationRequested();

private:
    void _createHeader(QVBoxLayout *column);
    void _createButtons(QVBoxLayout *column);
    void _createStatus(QVBoxLayout *column);
    void _applyModeTexts();
    void _applyTheme();

    const Theme &_theme;
    const LoginTexts *_texts = nullptr;
    FormMode _formMode = FormMode::hidden;

    QWidget *_logo = nullptr;
    QLabel *_title = nullptr;
    QLabel *_subtitle = nullptr;
    AppButton *_startButton = nullptr;
    AppButton *_passwordButton = nullptr;
    AppButton *_registerLink = nullptr;
    CredentialsForm *_form = nullptr;
    RecoveryPanel *_recoveryPanel = nullptr;
    LoginFooter *_footer = nullptr;
    QLabel *_errorLine = nullptr;
    ProgressRing *_busyIndicator = nullptr;
};

} // namespace karvo
