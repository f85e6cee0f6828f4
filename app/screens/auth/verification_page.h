#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace karvo {

class AppButton;
class Icon;
class RoundedInput;
class Theme;
struct LoginTexts;

// The second step of a registration with an e-mail address: the mailed code is typed here.
// Built once with the screen and shown in place of the main page.
class VerificationPage : public QWidget {
    Q_OBJECT
public:
    explicit VerificationPage(const Theme &theme, QWidget *parent = nullptr);

    void setTexts(const LoginTexts &texts);
    // The address the code was sent to, as typed.
    void setAddress(const QString &address);
    // While a call runs, "Verify" shows a ring and "Resend" is disabled.
    void setBusy(bool busy);

    RoundedInput *codeController() const { return _codeController; }
    QLabel *errorLine() const { return _errorLine; }

Q_SIGNALS:
    // "Verify" or Return in the code field.
    void verifyRequested();
    void resendRequested();
    void backRequested();

private:
    void _createHeader(QVBoxLayout *column);
    void _createActions(QVBoxLayout *column);
    void _applySentence();
    void _applyTheme();

    const Theme &_theme;
    const LoginTexts *_texts = nullptr;
    QString _address;

    Icon *_envelope = nullptr;
    QLabel *_title = nullptr;
    QLabel *_sentence = nullptr;
    RoundedInput *_codeController = nullptr;
    AppButton *_verifyButton = nullptr;
    AppButton *_resendButton = nullptr;
    AppButton *_backButton = nullptr;
    QLabel *_errorLine = nullptr;
};

} // namespace karvo
