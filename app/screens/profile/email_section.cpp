/*
 * Lets the user see, add or change the account's e-mail address, and ask for a new password mailed
 * to it. The form is driven by _step: idle shows the address (or the add form when there is no
 * real one), change shows the address input, and codeSent shows the code input. Click handlers and
 * coroutines only set _step, _error and the inputs, then call apply(). apply() derives each
 * widget's visibility, text and busy state from those fields and the current user. Server calls
 * run inside _whileBusy, and friendlyError maps server error texts to localised messages.
 */
#include "screens/profile/email_section.h"

#include "components/ui/app_button.h"
#include "components/ui/confirm_dialog.h"
#include "components/ui/flow_layout.h"
#include "components/ui/rounded_input.h"
#include "components/ui/section_card.h"
#include "providers/auth_provider.h"
#include "providers/fire_and_forget.h"
#include "screens/profile/profile_field.h"
#include "screens/profile/profile_kit.h"
#include "screens/profile/profile_texts.h"
#include "services/api_service.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace karvo {

namespace {

// Set as the address input's hint in setTexts; it is never put into the input as a value, and it
// is the same for every language.
constexpr auto kExampleEmail = "name@example.com";

} // namespace

EmailSection::EmailSection(const ViewEnv &env, QWidget *parent) : ProfileSection(env, parent)
{
    const Theme &theme = _env.theme;
    setObjectName(QStringLiteral("emailSection"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    _emailField = new ProfileField(theme, this);
    _emailField->setObjectName(QStringLiteral("emailField"));
    column->addWidget(_emailField);

    // Holds the two buttons that only make sense for a real address; apply() hides or shows them
    // as one.
    _actions = new QWidget(this);
    // The two labels are long in Russian: in a narrow column the second goes to a row of its
    // own instead of both being cut.
    auto *actions = new FlowLayout(_actions, 8, 0);
    actions->setContentsMargins(0, 0, 0, 0);
    _sendPasswordButton = makeProfileTextButton(theme, _actions, "sendPasswordButton",
                                                QStringLiteral("mail_outline"));
    _changeEmailButton =
        makeProfileTextButton(theme, _actions, "changeEmailButton", QStringLiteral("edit"));
    actions->addWidget(_sendPasswordButton);
    actions->addWidget(_changeEmailButton);
    column->addWidget(_actions);
    connect(_sendPasswordButton, &AppButton::clicked, this,
            [this] { fireAndForget(sendPasswordToEmail()); });
    // Changing the e-mail starts with no request: _toggleChange only flips the step between idle
    // and change.
    connect(_changeEmailButton, &AppButton::clicked, this, &EmailSection::_toggleChange);

    _title = new SectionTitle(QString(), theme, this);
    _title->setObjectName(QStringLiteral("emailTitle"));
    column->addWidget(_title);
    _hint = makeProfileLine(this, "emailHint", 13);
    column->addWidget(_hint);
    // Both parts are built once into members here; afterwards apply() only shows or hides them.
    column->addWidget(_buildAddressInput());
    column->addWidget(_buildCodeInput());
    _errorLine = makeProfileLine(this, "emailError", 13, ProfileLineLook::error);
    column->addWidget(_errorLine);
}

QWidget *EmailSection::_buildAddressInput()
{
    const Theme &theme = _env.theme;
    _addressPart = new QWidget(this);
    _addressPart->setObjectName(QStringLiteral("emailInputPart"));
    auto *column = new QVBoxLayout(_addressPart);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    _addressInput =
        makeProfileInput(theme, _addressPart, "emailInput", QStringLiteral("email_outlined"));
    // Asks input methods such as on-screen keyboards for an e-mail layout; it does not validate
    // the text.
    _addressInput->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    column->addWidget(_addressInput);
    _sendCodeButton = makeProfileFilledButton(theme, _addressPart, "sendCodeButton", 44);
    column->addWidget(_sendCodeButton);
    // The button, Enter in the address input and the resend button all call the same sendCode(),
    // so its empty-address check covers all three.
    connect(_sendCodeButton, &AppButton::clicked, this, [this] { fireAndForget(sendCode()); });
    connect(_addressInput, &RoundedInput::submitted, this, [this] { fireAndForget(sendCode()); });
    return _addressPart;
}

QWidget *EmailSection::_buildCodeInput()
{
    const Theme &theme = _env.theme;
    _codePart = new QWidget(this);
    _codePart->setObjectName(QStringLiteral("codeInputPart"));
    auto *column = new QVBoxLayout(_codePart);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // Filled by apply() from the trimmed address input, so it names the address the code went to.
    _codeSentLine = makeProfileLine(_codePart, "codeSentLine", 13);
    column->addWidget(_codeSentLine);
    _codeInput = makeProfileInput(theme, _codePart, "codeInput", QStringLiteral("pin_outlined"));
    column->addWidget(_codeInput);
    auto *row = new QHBoxLayout;
    _verifyButton = makeProfileFilledButton(theme, _codePart, "verifyButton", 44);
    _resendButton = makeProfileTextButton(theme, _codePart, "resendButton", QString());
    // Verify takes the row's spare width (stretch 1); resend keeps its natural size.
    row->addWidget(_verifyButton, 1);
    row->addWidget(_resendButton);
    column->addLayout(row);
    // Without an address of their own the user has no "Cancel" above: this is the way back
    // to correct a mistyped one (it stays in the input).
    _changeAddressButton =
        makeProfileTextButton(theme, _codePart, "changeAddressButton", QStringLiteral("edit"));
    column->addWidget(_changeAddressButton, 0, Qt::AlignLeft);
    connect(_changeAddressButton, &AppButton::clicked, this, &EmailSection::_backToAddress);
    connect(_verifyButton, &AppButton::clicked, this, [this] { fireAndForget(verifyCode()); });
    connect(_codeInput, &RoundedInput::submitted, this, [this] { fireAndForget(verifyCode()); });
    // Resend uses whatever is still in the address input, which sendCode leaves filled on success.
    connect(_resendButton, &AppButton::clicked, this, [this] { fireAndForget(sendCode()); });
    return _codePart;
}

void EmailSection::setTexts(const ProfileTexts &t)
{
    _sendPasswordButton->setText(t.sendPasswordToEmail);
    _title->setText(t.email);
    _hint->setText(t.addEmailForRecovery);
    _addressInput->setLabel(t.email);
    _addressInput->setHint(QString::fromLatin1(kExampleEmail));
    _sendCodeButton->setText(t.sendCode);
    _codeInput->setLabel(t.code);
    _codeInput->setHint(t.codeHint);
    _verifyButton->setText(t.verify);
    _resendButton->setText(t.resend);
    _changeAddressButton->setText(t.changeAddress);
}

bool EmailSection::hasRealEmail(const User &user, const QString &placeholderSuffix)
{
    // Both conditions are needed. A verified address ending in the placeholder suffix gives false,
    // an unverified address gives false, and only a verified address without the suffix gives
    // true.
    return user.emailVerified && !user.email.endsWith(placeholderSuffix);
}

void EmailSection::apply()
{
    const std::optional<User> &user = _env.context.auth.currentUser();
    // No user or an anonymous one returns before any widget is touched, so the section keeps its
    // last state.
    if (!user || user->isAnonymous())
        return;
    const ProfileTexts &t = _texts();
    const bool real = hasRealEmail(*user, _env.placeholderSuffix);
    _emailField->setVisible(real);
    _actions->setVisible(real);
    if (real)
        _emailField->set(t.email, user->email);
    _sendPasswordButton->setDisabledByState(_busy);
    const bool editing = _step != Step::idle;
    _changeEmailButton->setText(editing ? t.cancel : t.changeEmail);
    _changeEmailButton->setDisabledByState(_busy);
    _title->setVisible(!real);
    _hint->setVisible(!real);
    // With a real address, the input shows only in the change step. Without one, it shows in idle
    // and change and is hidden only once a code has been sent, so the add form is the default
    // view.
    _addressPart->setVisible(real ? _step == Step::change : _step != Step::codeSent);
    _codePart->setVisible(_step == Step::codeSent);
    _codeSentLine->setText(t.codeSentTo + _addressInput->text().trimmed());
    // While _busy, send and verify are put in their busy state and the other buttons are disabled.
    _sendCodeButton->setBusy(_busy);
    _verifyButton->setBusy(_busy);
    _resendButton->setDisabledByState(_busy);
    _changeAddressButton->setVisible(!real);
    _changeAddressButton->setDisabledByState(_busy);
    _errorLine->setVisible(_error.has_value());
    _errorLine->setText(_error.value_or(QString()));
}

void EmailSection::_toggleChange()
{
    // Any step other than idle goes back to idle, so the same button (labelled Cancel then) also
    // abandons a pending code.
    _step = _step == Step::idle ? Step::change : Step::idle;
    _error.reset();
    apply();
}

void EmailSection::_backToAddress()
{
    _step = Step::change;
    _error.reset();
    apply();
    // Focus is set after apply() so the address part is already visible; Qt does not give focus to
    // a hidden widget.
    _addressInput->lineEdit()->setFocus(Qt::OtherFocusReason);
}

QString EmailSection::friendlyError(const QString &text, UiLanguage language)
{
    const ProfileTexts &t = ProfileTexts::of(language);
    // Needles are matched as case-sensitive substrings in table order, and the first hit wins. A
    // text containing "409" gives the same message as "Email already taken". Unmatched text is
    // shown as it came, behind the error prefix.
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

QCoro::Task<void> EmailSection::sendCode()
{
    // Trimmed so that surrounding spaces are neither sent nor counted. A blank address ends
    // silently and leaves any earlier error in place.
    const QString address = _addressInput->text().trimmed();
    if (address.isEmpty())
        co_return;
    // `self` guards every resume after a co_await, as the section may be deleted meanwhile.
    QPointer<EmailSection> self(this);
    _error.reset();
    const Outcome<QJsonObject> sent = co_await _whileBusy(_env.context.api.setEmail(address));
    if (!self)
        co_return;
    if (sent.failure) {
        _error = friendlyError(*sent.failure, uiLanguageOf(this));
    } else {
        // On success the form moves to the code step. The address stays in its input for resend
        // and for the "code sent to" line.
        _step = Step::codeSent;
        _showMessage(_texts().codeSentTo + address);
    }
    apply();
}

QCoro::Task<void> EmailSection::verifyCode()
{
    const QString code = _codeInput->text().trimmed();
    if (code.isEmpty())
        co_return;
    QPointer<EmailSection> self(this);
    AuthProvider &auth = _env.context.auth;
    _error.reset();
    Outcome<bool> verified = co_await _whileBusy(auth.verifyEmail(code));
    if (!self)
        co_return;
    // A refused code comes back as false, with the session state's error text.
    if (!verified.failure && !verified.value)
        verified.failure = auth.error().value_or(QString());
    if (verified.failure) {
        _error = friendlyError(*verified.failure, uiLanguageOf(this));
    } else {
        // Success resets the flow: the step returns to idle and both inputs are emptied.
        _step = Step::idle;
        _addressInput->setText(QString());
        _codeInput->setText(QString());
        _showMessage(_texts().emailConfirmed);
    }
    apply();
}

QCoro::Task<void> EmailSection::sendPasswordToEmail()
{
    QPointer<EmailSection> self(this);
    const ProfileTexts &t = _texts();
    ApiService &api = _env.context.api;
    // Confirmation comes first; a declined dialog or a deleted section ends the task before the
    // error is reset or any request is made.
    const bool yes = co_await showConfirmDialog(
        this, _env.theme,
        ConfirmDialogTexts{t.resetPasswordTitle, t.resetPasswordText, t.cancel, t.send},
        uiLanguageOf(this));
    if (!self || !yes)
        co_return;
    _error.reset();
    const Outcome<QJsonObject> sent = co_await _whileBusy(api.sendPasswordToEmail());
    if (!self)
        co_return;
    if (sent.failure)
        _error = friendlyError(*sent.failure, uiLanguageOf(this));
    else
        _showMessage(_texts().newPasswordSent);
    apply();
}

} // namespace karvo
