#pragma once

#include <QWidget>

class QLabel;

namespace karvo {

class AppButton;
class RoundedInput;
class Theme;
struct LoginTexts;

// The password-recovery panel: an explanation, a login field and "Reset password", on a
// rounded card.
class RecoveryPanel : public QWidget {
    Q_OBJECT
public:
    explicit RecoveryPanel(const Theme &theme, QWidget *parent = nullptr);

    void setTexts(const LoginTexts &texts);
    void setBusy(bool busy);

    RoundedInput *forgotUsernameController() const { return _forgotUsernameController; }

Q_SIGNALS:
    // "Reset password" or Return in the field.
    void resetRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _applyTheme();

    const Theme &_theme;
    QLabel *_explanation = nullptr;
    RoundedInput *_forgotUsernameController = nullptr;
    AppButton *_resetButton = nullptr;
};

} // namespace karvo
