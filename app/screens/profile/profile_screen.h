#pragma once

#include "components/ui/ui_language.h"
#include "shell/routes.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <chrono>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace karvo {

class AppButton;
class Clock;
class Icon;
class IconButton;
class RoundedInput;
class SectionTitle;
struct ProfileTexts;

// A read-only card: a small label above a value.
class ProfileField : public QWidget {
    Q_OBJECT
public:
    ProfileField(const Theme &theme, QWidget *parent = nullptr);
    void set(const QString &label, const QString &value);
    QString value() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _applyTheme();

    const Theme &_theme;
    QLabel *_label;
    QLabel *_value;
};

// The profile section: what the signed-in user can do with the account, by its kind. An
// anonymous account can only become a registered one (or sign out); other accounts see
// their login and e-mail, link or confirm an address, have a password mailed, change it
// (registered accounts), link the Telegram bot, and schedule or cancel the deletion.
class ProfileScreen : public QWidget {
    Q_OBJECT
public:
    enum class EmailStep { idle, change, codeSent };

    explicit ProfileScreen(const ViewEnv &env, QWidget *parent = nullptr);
    ~ProfileScreen() override;

    // Polling for the Telegram link: one attempt every 3 s, at most 40 of them.
    static constexpr std::chrono::seconds kTelegramPollInterval{3};
    static constexpr int kTelegramPollAttempts = 40;
    // The chat bot the link opens.
    static constexpr auto kTelegramBot = "karvo_bot";

    EmailStep emailStep() const { return _emailStep; }
    bool emailBusy() const { return _emailBusy; }
    const std::optional<QString> &emailError() const { return _emailError; }
    bool passwordPanelOpen() const { return _showChangePassword; }
    const std::optional<QString> &passwordError() const { return _passwordError; }
    bool telegramBusy() const { return _telegramBusy; }
    bool awaitingTelegram() const { return _awaitingTelegram; }

    // Whether the user has an address of their own (verified, not a placeholder).
    bool hasRealEmail() const;
    // The bot link for a link token.
    static QUrl telegramBotUrl(const QString &token);

    // day.month.year, two-digit day and month, in the date's own time zone.
    static QString _formatDate(const QDateTime &date);
    static QString _friendlyError(const QString &text, UiLanguage language);
    static QString _friendlyEmailError(const QString &text, UiLanguage language);
    static QString _friendlyPasswordError(const QString &text, UiLanguage language);

    // The flows, awaitable by tests.
    QCoro::Task<void> _submit();
    QCoro::Task<void> _sendEmailCode();
    QCoro::Task<void> _verifyCode();
    QCoro::Task<void> _sendPasswordToEmail();
    QCoro::Task<void> _changePassword();
    QCoro::Task<void> _confirmDeleteAccount();
    QCoro::Task<void> _restoreAccount();
    QCoro::Task<void> _connectTelegram();
    QCoro::Task<void> _pollTelegramStatus();
    QCoro::Task<void> _disconnectTelegram();
    // Signs out; an anonymous account is asked first, since its tasks cannot be reached again
    // afterwards: create an account (the form gets the focus), sign out anyway, or stay.
    QCoro::Task<void> _signOut();
    // The application's life cycle: back in the foreground while the bot link is awaited
    // ends the polling with one refresh.
    void _onApplicationStateChanged(Qt::ApplicationState state);

protected:
    void changeEvent(QEvent *event) override;

private:
    void _build();
    void _setTexts();
    void _apply();
    void _applyTheme();
    void _toggleEmailStep();
    void _togglePasswordPanel();
    void _showMessage(const QString &text);
    QWidget *_buildEmailInput();
    QWidget *_buildCodeInput();
    QWidget *_buildTelegramSection();
    RoundedInput *_inputField(const char *name, const QString &iconName);
    RoundedInput *_passwordField(const char *name);
    AppButton *_textButton(const char *name, const QString &iconName);
    AppButton *_filledButton(const char *name, int height);
    QLabel *_line(const char *name, double size, bool secondary = true);
    const ProfileTexts &_texts() const;
    Clock &_clock() const;

    ViewEnv _env;

    EmailStep _emailStep = EmailStep::idle;
    bool _emailBusy = false;
    std::optional<QString> _emailError;
    bool _showChangePassword = false;
    bool _passwordBusy = false;
    std::optional<QString> _passwordError;
    bool _telegramBusy = false;
    bool _awaitingTelegram = false;
    int _pollRun = 0;
    QString _avatarSeed;

    QVBoxLayout *_avatarSlot = nullptr;
    QPointer<QWidget> _avatar;
    QLabel *_name = nullptr;
    QLabel *_kind = nullptr;

    // Non-anonymous accounts.
    QWidget *_accountPart = nullptr;
    ProfileField *_usernameField = nullptr;
    ProfileField *_emailField = nullptr;
    QWidget *_emailActions = nullptr;
    AppButton *_sendPasswordButton = nullptr;
    AppButton *_changeEmailButton = nullptr;
    SectionTitle *_emailTitle = nullptr;
    QLabel *_emailHint = nullptr;
    QWidget *_emailInputPart = nullptr;
    RoundedInput *_emailController = nullptr;
    AppButton *_sendCodeButton = nullptr;
    QWidget *_codeInputPart = nullptr;
    QLabel *_codeSentLine = nullptr;
    RoundedInput *_codeController = nullptr;
    AppButton *_verifyButton = nullptr;
    AppButton *_resendButton = nullptr;
    AppButton *_changeAddressButton = nullptr;
    QLabel *_emailErrorLine = nullptr;
    AppButton *_changePasswordButton = nullptr;
    QWidget *_passwordPanel = nullptr;
    RoundedInput *_currentPasswordController = nullptr;
    RoundedInput *_newPasswordController = nullptr;
    RoundedInput *_confirmNewPasswordController = nullptr;
    QLabel *_passwordErrorLine = nullptr;
    AppButton *_savePasswordButton = nullptr;
    ProfileField *_phoneField = nullptr;
    QWidget *_telegramLinked = nullptr;
    Icon *_telegramLinkedIcon = nullptr;
    QLabel *_telegramName = nullptr;
    IconButton *_telegramRefresh = nullptr;
    IconButton *_telegramUnlink = nullptr;
    QWidget *_telegramUnlinked = nullptr;
    QLabel *_telegramTitle = nullptr;
    QLabel *_telegramLine = nullptr;
    AppButton *_connectTelegramButton = nullptr;

    // Anonymous accounts.
    QWidget *_createPart = nullptr;
    SectionTitle *_createTitle = nullptr;
    QLabel *_createLine = nullptr;
    RoundedInput *_usernameController = nullptr;
    RoundedInput *_passwordController = nullptr;
    RoundedInput *_confirmController = nullptr;
    QLabel *_createErrorLine = nullptr;
    AppButton *_createButton = nullptr;

    QWidget *_deletionBox = nullptr;
    QLabel *_deletionLine = nullptr;
    AppButton *_cancelDeletionButton = nullptr;
    AppButton *_signOutButton = nullptr;
    AppButton *_deleteAccountButton = nullptr;
};

} // namespace karvo
