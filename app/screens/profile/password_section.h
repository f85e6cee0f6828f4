#pragma once

#include "screens/profile/profile_section.h"

#include <optional>

class QLabel;

namespace karvo {

class AppButton;
class RoundedInput;

// Changing the password of a registered account: a button opens a panel with the current
// password, the new one and its confirmation. Closing the panel clears it.
class PasswordSection : public ProfileSection {
    Q_OBJECT
public:
    PasswordSection(const ViewEnv &env, QWidget *parent);

    bool panelOpen() const { return _open; }
    const std::optional<QString> &error() const { return _error; }

    static QString friendlyError(const QString &text, UiLanguage language);

    void apply() override;
    void setTexts(const ProfileTexts &texts) override;

    QCoro::Task<void> changePassword();

private:
    void _togglePanel();
    void _clearInputs();

    bool _open = false;
    std::optional<QString> _error;

    AppButton *_toggleButton = nullptr;
    QWidget *_panel = nullptr;
    RoundedInput *_currentInput = nullptr;
    RoundedInput *_newInput = nullptr;
    RoundedInput *_confirmInput = nullptr;
    QLabel *_errorLine = nullptr;
    AppButton *_saveButton = nullptr;
};

} // namespace karvo
