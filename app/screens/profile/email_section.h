#pragma once

#include "screens/profile/profile_section.h"

#include <optional>

class QLabel;

namespace karvo {

class AppButton;
class ProfileField;
class RoundedInput;
class SectionTitle;
struct User;

// The account's e-mail address: shown with its actions (mail a new password, change it) when
// the user has one of their own, else the form to add one. An address is confirmed by a
// mailed code on a second step.
class EmailSection : public ProfileSection {
    Q_OBJECT
public:
    enum class Step { idle, change, codeSent };

    EmailSection(const ViewEnv &env, QWidget *parent);

    Step step() const { return _step; }
    const std::optional<QString> &error() const { return _error; }

    // Whether the user has an address of their own (verified, not a placeholder).
    static bool hasRealEmail(const User &user, const QString &placeholderSuffix);
    static QString friendlyError(const QString &text, UiLanguage language);

    void apply() override;
    void setTexts(const ProfileTexts &texts) override;

    QCoro::Task<void> sendCode();
    QCoro::Task<void> verifyCode();
    QCoro::Task<void> sendPasswordToEmail();

private:
    QWidget *_buildAddressInput();
    QWidget *_buildCodeInput();
    void _toggleChange();
    void _backToAddress();

    Step _step = Step::idle;
    std::optional<QString> _error;

    ProfileField *_emailField = nullptr;
    QWidget *_actions = nullptr;
    AppButton *_sendPasswordButton = nullptr;
    AppButton *_changeEmailButton = nullptr;
    SectionTitle *_title = nullptr;
    QLabel *_hint = nullptr;
    QWidget *_addressPart = nullptr;
    RoundedInput *_addressInput = nullptr;
    AppButton *_sendCodeButton = nullptr;
    QWidget *_codePart = nullptr;
    QLabel *_codeSentLine = nullptr;
    RoundedInput *_codeInput = nullptr;
    AppButton *_verifyButton = nullptr;
    AppButton *_resendButton = nullptr;
    AppButton *_changeAddressButton = nullptr;
    QLabel *_errorLine = nullptr;
};

} // namespace karvo
