#pragma once

#include "screens/profile/profile_section.h"

class QLabel;

namespace karvo {

class AppButton;
class RoundedInput;
class SectionTitle;

// An anonymous account becomes a registered one: a login, a password and its confirmation.
// The session state's busy flag and error drive the button and the error line.
class CreateAccountSection : public ProfileSection {
    Q_OBJECT
public:
    CreateAccountSection(const ViewEnv &env, QWidget *parent);

    // The message shown for the session state's error text.
    static QString friendlyError(const QString &text, UiLanguage language);

    void apply() override;
    void setTexts(const ProfileTexts &texts) override;
    // Puts the keyboard focus in the login field.
    void focusLogin();

    QCoro::Task<void> submit();

private:
    SectionTitle *_title = nullptr;
    QLabel *_line = nullptr;
    RoundedInput *_usernameInput = nullptr;
    RoundedInput *_passwordInput = nullptr;
    RoundedInput *_confirmInput = nullptr;
    QLabel *_errorLine = nullptr;
    AppButton *_createButton = nullptr;
};

} // namespace karvo
