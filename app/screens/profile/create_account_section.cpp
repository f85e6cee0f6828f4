/*
 * Collects a login, a password and its confirmation from an anonymous user and passes them to the
 * session state, which turns the account into a registered one. Enter in any of the three fields
 * and the create button both run submit. apply shows the session state's error and loading flag,
 * and only while the user is anonymous. friendlyError maps known server error texts to messages in
 * the interface language.
 */
#include "screens/profile/create_account_section.h"

#include "components/ui/app_button.h"
#include "components/ui/rounded_input.h"
#include "components/ui/section_card.h"
#include "providers/fire_and_forget.h"
#include "screens/profile/profile_kit.h"
#include "screens/profile/profile_texts.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace karvo {

namespace {

// Appended to the localized prefix to form the login field's hint.
constexpr auto kExampleLogin = "alex_smith";

} // namespace

CreateAccountSection::CreateAccountSection(const ViewEnv &env, QWidget *parent)
    : ProfileSection(env, parent)
{
    const Theme &theme = _env.theme;
    setObjectName(QStringLiteral("createPart"));
    auto *create = new QVBoxLayout(this);
    create->setContentsMargins(0, 0, 0, 0);
    create->setSpacing(10);
    _title = new SectionTitle(QString(), theme, this);
    create->addWidget(_title);
    _line = makeProfileLine(this, "createLine", 13);
    create->addWidget(_line);
    _usernameInput =
        makeProfileInput(theme, this, "usernameInput", QStringLiteral("person_outline"));
    _passwordInput = makeProfilePasswordInput(theme, this, "passwordInput");
    _confirmInput = makeProfilePasswordInput(theme, this, "confirmInput");
    for (RoundedInput *input : {_usernameInput, _passwordInput, _confirmInput}) {
        create->addWidget(input);
        // Pressing Enter in any field submits the whole form.
        connect(input, &RoundedInput::submitted, this, [this] { fireAndForget(submit()); });
    }
    _errorLine = makeProfileLine(this, "createError", 13, ProfileLineLook::error);
    create->addWidget(_errorLine);
    _createButton = makeProfileFilledButton(theme, this, "createButton", 48);
    create->addWidget(_createButton);
    connect(_createButton, &AppButton::clicked, this, [this] { fireAndForget(submit()); });
}

void CreateAccountSection::setTexts(const ProfileTexts &t)
{
    _title->setText(t.createAccount);
    _line->setText(t.createAccountLine);
    _usernameInput->setLabel(t.username);
    _usernameInput->setHint(t.exampleLoginPrefix + QString::fromLatin1(kExampleLogin));
    _passwordInput->setLabel(t.password);
    _passwordInput->setHint(t.minimumSixCharacters);
    _confirmInput->setLabel(t.confirmPassword);
    _confirmInput->setHint(t.repeatPassword);
    _createButton->setText(t.createAccount);
}

void CreateAccountSection::apply()
{
    const AuthProvider &auth = _env.context.auth;
    const std::optional<User> &user = auth.currentUser();
    // For a registered user or no user, the fields keep their last state.
    if (!user || !user->isAnonymous())
        return;
    const std::optional<QString> &error = auth.error();
    _errorLine->setVisible(error.has_value());
    // With no error, the line is hidden and emptied.
    _errorLine->setText(error ? friendlyError(*error, uiLanguageOf(this)) : QString());
    _createButton->setBusy(auth.isLoading());
}

void CreateAccountSection::focusLogin()
{
    _usernameInput->lineEdit()->setFocus(Qt::OtherFocusReason);
}

QString CreateAccountSection::friendlyError(const QString &text, UiLanguage language)
{
    const ProfileTexts &t = ProfileTexts::of(language);
    // The checks run in order and the first match wins, so a text with both "409" and "password
    // must" counts as a taken username.
    if (text.contains(QLatin1String("already taken")) || text.contains(QLatin1String("409")))
        return t.usernameTaken;
    if (text.contains(QLatin1String("3-30")) || text.contains(QLatin1String("username must")))
        return t.usernameRule;
    if (text.contains(QLatin1String("6 characters")) ||
        text.contains(QLatin1String("password must")))
        return t.passwordTooShort;
    // An unmatched text is shown unchanged behind the error prefix.
    return t.errorPrefix + text;
}

QCoro::Task<void> CreateAccountSection::submit()
{
    // Only the login is trimmed; the two passwords are compared exactly as typed.
    const QString login = _usernameInput->text().trimmed();
    const QString password = _passwordInput->text();
    const QString confirmation = _confirmInput->text();
    // An empty login or password does nothing and shows no message.
    if (login.isEmpty() || password.isEmpty())
        co_return;
    // A mismatch shows a message and sends no request.
    if (password != confirmation) {
        _showMessage(_texts().passwordsDontMatch);
        co_return;
    }
    QPointer<CreateAccountSection> self(this);
    AuthProvider &auth = _env.context.auth;
    co_await auth.setCredentials(login, password);
    if (!self)
        co_return;
    // The outcome is read from auth.error() after the wait; the fields are cleared only on
    // success, so a failed attempt keeps what was typed.
    if (!auth.error()) {
        _showMessage(_texts().accountCreated);
        _usernameInput->setText(QString());
        _passwordInput->setText(QString());
        _confirmInput->setText(QString());
    }
    apply();
}

} // namespace karvo
