/*
 * Builds the sign-in and registration form once, then only relabels, shows and hides its widgets.
 * The constructor creates the four inputs first and the button column second, so the fields always
 * sit above the buttons in the one vertical layout. setTexts keeps a pointer to the texts and
 * setMode keeps the mode and the recovery flag. Both end in _applyModeTexts, which picks the
 * mode-dependent hints and button labels. Return in any field and the submit button both emit
 * submitRequested.
 */
#include "screens/auth/credentials_form.h"

#include "components/ui/app_button.h"
#include "components/ui/rounded_input.h"
#include "screens/auth/login_style.h"
#include "screens/auth/login_texts.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace karvo {

namespace {

// Examples in the hints; the same in both languages.
const QString kExampleLogin = QStringLiteral("alex_smith");
const QString kExampleEmail = QStringLiteral("name@example.com");

} // namespace

CredentialsForm::CredentialsForm(const Theme &theme, QWidget *parent)
    : QWidget(parent), _theme(theme)
{
    setObjectName(QStringLiteral("credentialsForm"));
    // The layout is installed on this widget here, so layout() inside both helpers returns it; the
    // helpers must run after this line.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(kLoginStyle.fieldSpacing);
    _createFields();
    _createActions();
}

void CredentialsForm::_createFields()
{
    // Each input starts with an empty label and hint, which setTexts and _applyModeTexts fill in
    // later; only the icon name is known now.
    const auto field = [this](const char *name, const char *icon) {
        auto *input =
            new RoundedInput(QString(), QString(), QString::fromLatin1(icon), _theme, this);
        input->setObjectName(QString::fromLatin1(name));
        layout()->addWidget(input);
        // Return in any of the four fields submits just like the submit button.
        connect(input, &RoundedInput::submitted, this, &CredentialsForm::submitRequested);
        return input;
    };
    _usernameController = field("usernameField", "person_outline");
    // The login field turns off automatic capitals and predictive text, so a login arrives as
    // typed.
    _usernameController->lineEdit()->setInputMethodHints(Qt::ImhNoAutoUppercase |
                                                         Qt::ImhNoPredictiveText);
    _passwordController = field("passwordField", "lock_outline");
    _passwordController->setObscurable(true);
    _confirmController = field("confirmField", "lock_outline");
    _confirmController->setObscurable(true);
    _emailController = field("emailField", "email_outlined");
    _emailController->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    // Set only once, because the example address is the same in every language; all other hints
    // depend on the texts.
    _emailController->setHint(kExampleEmail);
}

void CredentialsForm::_createActions()
{
    auto *actions = new QWidget(this);
    auto *column = new QVBoxLayout(actions);
    column->setContentsMargins(0, 6, 0, 0);
    column->setSpacing(4);

    // The buttons start without text: _applyModeTexts labels submit and forgot, setTexts labels
    // the back button.
    _submitButton = new AppButton(AppButton::Kind::filled, QString(), _theme, actions);
    _submitButton->setObjectName(QStringLiteral("submitButton"));
    _submitButton->setHeight(kLoginStyle.submitHeight);
    connect(_submitButton, &AppButton::clicked, this, &CredentialsForm::submitRequested);
    column->addWidget(_submitButton);

    _forgotButton = new AppButton(AppButton::Kind::text, QString(), _theme, actions);
    _forgotButton->setObjectName(QStringLiteral("forgotButton"));
    // The same signal serves both labels of this button; which label shows comes from the recovery
    // flag passed to setMode.
    connect(_forgotButton, &AppButton::clicked, this, &CredentialsForm::forgotToggleRequested);
    column->addWidget(_forgotButton, 0, Qt::AlignRight);

    _registerBackButton = new AppButton(AppButton::Kind::text, QString(), _theme, actions);
    _registerBackButton->setObjectName(QStringLiteral("registerBackButton"));
    connect(_registerBackButton, &AppButton::clicked, this, &CredentialsForm::signInModeRequested);
    column->addWidget(_registerBackButton, 0, Qt::AlignHCenter);

    layout()->addWidget(actions);
}

void CredentialsForm::setTexts(const LoginTexts &texts)
{
    // Only the address is kept, and every later setMode reads it again, so the object passed must
    // stay alive as long as this form.
    _texts = &texts;
    _usernameController->setLabel(texts.username);
    _passwordController->setLabel(texts.password);
    _confirmController->setLabel(texts.confirmPassword);
    _confirmController->setHint(texts.confirmHint);
    _emailController->setLabel(texts.email);
    _passwordController->setEyeToolTips(texts.showPassword, texts.hidePassword);
    _confirmController->setEyeToolTips(texts.showPassword, texts.hidePassword);
    _registerBackButton->setText(texts.back);
    _applyModeTexts();
}

void CredentialsForm::setMode(FormMode mode, bool recoveryShown)
{
    _mode = mode;
    _recoveryShown = recoveryShown;
    const bool registration = mode == FormMode::registration;
    // Only registration shows the confirmation and e-mail fields and the back button.
    // FormMode::hidden lays the form out like sign-in; the main page hides the whole form in that
    // mode.
    _confirmController->setVisible(registration);
    _emailController->setVisible(registration);
    _forgotButton->setVisible(!registration);
    _registerBackButton->setVisible(registration);
    _applyModeTexts();
}

void CredentialsForm::setBusy(bool busy)
{
    _submitButton->setBusy(busy);
}

void CredentialsForm::_applyModeTexts()
{
    // Before the first setTexts there is nothing to label with; the mode stored above is applied
    // once texts arrive.
    if (!_texts)
        return;
    const LoginTexts &t = *_texts;
    const bool registration = _mode == FormMode::registration;
    // In registration the hint is the example, e.g. prefix + "alex_smith"; in sign-in it is the
    // plain login hint.
    _usernameController->setHint(registration ? t.exampleLoginPrefix + kExampleLogin
                                              : t.usernameHint);
    _passwordController->setHint(registration ? t.newPasswordHint : t.passwordHint);
    _submitButton->setText(registration ? t.registerButton : t.signIn);
    // This label follows the recovery flag alone, not the mode.
    _forgotButton->setText(_recoveryShown ? t.back : t.forgotPassword);
}

} // namespace karvo
