#pragma once

#include "components/ui/ui_language.h"
#include "screens/profile/chat_link_section.h"
#include "screens/profile/email_section.h"
#include "screens/profile/profile_field.h"
#include "shell/routes.h"

#include <QCoroTask>
#include <QDateTime>
#include <QWidget>

#include <optional>

namespace karvo {

class CreateAccountSection;
class DeletionSection;
class PasswordSection;
class ProfileHeader;
class ProfileSection;
class ScrollArea;
struct ProfileTexts;

// The profile section: what the signed-in user can do with the account, by its kind. An
// anonymous account can only become a registered one (or sign out); other accounts see
// their login and e-mail, link or confirm an address, have a password mailed, change it
// (registered accounts), link the Telegram bot, and schedule or cancel the deletion.
//
// The page is a column of sections, each with its own state and requests; the page lays
// them out, shows the parts that fit the kind of account and asks before an anonymous
// account signs out.
class ProfileScreen : public QWidget {
    Q_OBJECT
public:
    using EmailStep = EmailSection::Step;

    explicit ProfileScreen(const ViewEnv &env, QWidget *parent = nullptr);
    ~ProfileScreen() override;

    static constexpr int kTelegramPollAttempts = ChatLinkSection::kPollAttempts;

    EmailStep emailStep() const;
    bool emailBusy() const;
    const std::optional<QString> &emailError() const;
    bool passwordPanelOpen() const;
    const std::optional<QString> &passwordError() const;
    bool telegramBusy() const;
    bool awaitingTelegram() const;

    // Whether the user has an address of their own (verified, not a placeholder).
    bool hasRealEmail() const;

    // The sections' date format and error messages, for the tests of the whole page.
    static QString _formatDate(const QDateTime &date);
    static QString _friendlyError(const QString &text, UiLanguage language);
    static QString _friendlyEmailError(const QString &text, UiLanguage language);
    static QString _friendlyPasswordError(const QString &text, UiLanguage language);

protected:
    void changeEvent(QEvent *event) override;

private:
    void _build();
    void _setTexts();
    void _apply();
    void _applyTheme();
    const ProfileTexts &_texts() const;
    // Signs out; an anonymous account is asked first, since its tasks cannot be reached again
    // afterwards: create an account (the form gets the focus), sign out anyway, or stay.
    QCoro::Task<void> _signOut();

    ViewEnv _env;

    ScrollArea *_scroll = nullptr;
    ProfileHeader *_header = nullptr;
    // Accounts other than anonymous ones.
    QWidget *_accountPart = nullptr;
    ProfileField *_usernameField = nullptr;
    EmailSection *_email = nullptr;
    PasswordSection *_password = nullptr;
    ProfileField *_phoneField = nullptr;
    ChatLinkSection *_chatLink = nullptr;
    // Anonymous accounts.
    CreateAccountSection *_createAccount = nullptr;
    DeletionSection *_deletion = nullptr;
    // Every section, top to bottom.
    QList<ProfileSection *> _sections;
};

} // namespace karvo
