/*
 * A collapsible form for changing the password of an account that signs in with credentials. Its
 * only state is _open and _error. The toggle button, the submit handlers and changePassword() set
 * them and call apply(), which derives the panel, the button label, the error line and the busy
 * state from them and the current user. changePassword() checks the inputs locally before any
 * request and maps server error texts to localised messages through friendlyError.
 */
#include "screens/profile/password_section.h"

#include "components/ui/app_button.h"
#include "components/ui/rounded_input.h"
#include "providers/auth_provider.h"
#include "providers/fire_and_forget.h"
#include "screens/profile/profile_kit.h"
#include "screens/profile/profile_texts.h"
#include "services/api_service.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace karvo {

PasswordSection::PasswordSection(const ViewEnv &env, QWidget *parent) : ProfileSection(env, parent)
{
    const Theme &theme = _env.theme;
    setObjectName(QStringLiteral("passwordSection"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    _toggleButton =
        makeProfileTextButton(theme, this, "changePasswordButton", QStringLiteral("lock_outline"));
    auto *row = new QHBoxLayout;
    row->addWidget(_toggleButton);
    row->addStretch(1);
    column->addLayout(row);
    connect(_toggleButton, &AppButton::clicked, this, &PasswordSection::_togglePanel);

    _panel = new QWidget(this);
    _panel->setObjectName(QStringLiteral("passwordPanel"));
    auto *panel = new QVBoxLayout(_panel);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(10);
    _currentInput = makeProfilePasswordInput(theme, _panel, "currentPasswordInput");
    _newInput = makeProfilePasswordInput(theme, _panel, "newPasswordInput");
    _confirmInput = makeProfilePasswordInput(theme, _panel, "confirmNewPasswordInput");
    // Enter in any of the three inputs submits the whole form, the same as the save button.
    for (RoundedInput *input : {_currentInput, _newInput, _confirmInput}) {
        panel->addWidget(input);
        connect(input, &RoundedInput::submitted, this, [this] { fireAndForget(changePassword()); });
    }
    _errorLine = makeProfileLine(_panel, "passwordError", 13, ProfileLineLook::error);
    panel->addWidget(_errorLine);
    _saveButton = makeProfileFilledButton(theme, _panel, "savePasswordButton", 44);
    panel->addWidget(_saveButton);
    connect(_saveButton, &AppButton::clicked, this, [this] { fireAndForget(changePassword()); });
    column->addWidget(_panel);
}

void PasswordSection::setTexts(const ProfileTexts &t)
{
    _currentInput->setLabel(t.currentPassword);
    _currentInput->setHint(t.currentPasswordHint);
    _newInput->setLabel(t.newPassword);
    _newInput->setHint(t.minimumSixCharacters);
    _confirmInput->setLabel(t.confirmPassword);
    _confirmInput->setHint(t.repeatPassword);
    _saveButton->setText(t.savePassword);
}

void PasswordSection::apply()
{
    const std::optional<User> &user = _env.context.auth.currentUser();
    if (!user || user->isAnonymous())
        return;
    const ProfileTexts &t = _texts();
    // Only an account with a login has a password to change.
    setVisible(user->isCredentials());
    // While the panel is open, the toggle reads Cancel with a close icon.
    _toggleButton->setText(_open ? t.cancel : t.changePassword);
    _toggleButton->setIconName(_open ? QStringLiteral("close") : QStringLiteral("lock_outline"));
    _panel->setVisible(_open);
    _errorLine->setVisible(_error.has_value());
    _errorLine->setText(_error.value_or(QString()));
    _saveButton->setBusy(_busy);
}

void PasswordSection::_togglePanel()
{
    _open = !_open;
    _error.reset();
    // Inputs are emptied only on closing, so typed passwords do not stay in a hidden panel and
    // reopening starts empty.
    if (!_open)
        _clearInputs();
    apply();
}

void PasswordSection::_clearInputs()
{
    _currentInput->setText(QString());
    _newInput->setText(QString());
    _confirmInput->setText(QString());
}

QString PasswordSection::friendlyError(const QString &text, UiLanguage language)
{
    const ProfileTexts &t = ProfileTexts::of(language);
    // Case-sensitive substring checks in this order; an unmatched server text is shown behind the
    // error prefix.
    if (text.contains(QLatin1String("Wrong old password")))
        return t.wrongCurrentPassword;
    if (text.contains(QLatin1String("No password set")))
        return t.noPasswordSet;
    if (text.contains(QLatin1String("6 characters")))
        return t.passwordTooShort;
    return t.errorPrefix + text;
}

QCoro::Task<void> PasswordSection::changePassword()
{
    const QString current = _currentInput->text();
    const QString fresh = _newInput->text();
    const QString confirmation = _confirmInput->text();
    // An empty current or new password ends silently with no error. An empty confirmation with a
    // filled new password falls through to the mismatch check.
    if (current.isEmpty() || fresh.isEmpty())
        co_return;
    // QString::size counts UTF-16 code units. A five-character password stops here, six passes on.
    // The limit matches the "6 characters" server text handled in friendlyError.
    if (fresh.size() < 6) {
        _error = _texts().passwordTooShort;
        apply();
        co_return;
    }
    // Checked after the length, so a short, mismatched pair reports "too short".
    if (fresh != confirmation) {
        _error = _texts().passwordsDontMatch;
        apply();
        co_return;
    }
    QPointer<PasswordSection> self(this);
    _error.reset();
    const Outcome<QJsonObject> changed =
        co_await _whileBusy(_env.context.api.changePassword(current, fresh));
    if (!self)
        co_return;
    if (changed.failure) {
        _error = friendlyError(*changed.failure, uiLanguageOf(this));
    } else {
        // Success closes and empties the panel. On failure the inputs are kept so the user can
        // correct them.
        _open = false;
        _clearInputs();
        _showMessage(_texts().passwordChanged);
    }
    apply();
}

} // namespace karvo
