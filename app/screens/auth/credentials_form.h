#pragma once

#include <QWidget>

namespace karvo {

class AppButton;
class RoundedInput;
class Theme;
struct LoginTexts;

// What the credentials form shows: nothing, the sign-in fields or the registration fields.
enum class FormMode { hidden, signIn, registration };

// Login and password (plus confirmation and e-mail address when registering), the submit
// button and the small text buttons under it. The widgets are built once; a change of mode
// only shows, hides and relabels them.
class CredentialsForm : public QWidget {
    Q_OBJECT
public:
    explicit CredentialsForm(const Theme &theme, QWidget *parent = nullptr);

    void setTexts(const LoginTexts &texts);
    // recoveryShown turns "Forgot password?" into "Back".
    void setMode(FormMode mode, bool recoveryShown);
    void setBusy(bool busy);

    RoundedInput *usernameController() const { return _usernameController; }
    RoundedInput *passwordController() const { return _passwordController; }
    RoundedInput *confirmController() const { return _confirmController; }
    RoundedInput *emailController() const { return _emailController; }

Q_SIGNALS:
    // The submit button or Return in a field.
    void submitRequested();
    // "Forgot password?" / "Back" in sign-in mode.
    void forgotToggleRequested();
    // "Back" in registration mode.
    void signInModeRequested();

private:
    void _createFields();
    void _createActions();
    void _applyModeTexts();

    const Theme &_theme;
    const LoginTexts *_texts = nullptr;
    FormMode _mode = FormMode::hidden;
    bool _recoveryShown = false;

    RoundedInput *_usernameController = nullptr;
    RoundedInput *_passwordController = nullptr;
    RoundedInput *_confirmController = nullptr;
    RoundedInput *_emailController = nullptr;
    AppButton *_submitButton = nullptr;
    AppButton *_forgotButton = nullptr;
    AppButton *_registerBackButton = nullptr;
};

} // namespace karvo
