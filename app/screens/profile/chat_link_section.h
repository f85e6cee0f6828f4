#pragma once

#include "screens/profile/profile_section.h"

#include <QUrl>

#include <chrono>

class QLabel;

namespace karvo {

class AppButton;
class Clock;
class IconButton;

// The link to the Telegram bot: the linked chat with refresh and unlink, or a button that
// opens the bot with a fresh link token and then polls until the chat is linked.
class ChatLinkSection : public ProfileSection {
    Q_OBJECT
public:
    // Polling for the link: one attempt every 3 s, at most 40 of them.
    static constexpr std::chrono::seconds kPollInterval{3};
    static constexpr int kPollAttempts = 40;
    // The chat bot the link opens.
    static constexpr auto kBot = "karvo_bot";

    ChatLinkSection(const ViewEnv &env, QWidget *parent);

    bool awaitingLink() const { return _awaiting; }
    // The bot link for a link token.
    static QUrl botUrl(const QString &token);

    void apply() override;
    void setTexts(const ProfileTexts &texts) override;

    QCoro::Task<void> connectChat();
    QCoro::Task<void> pollStatus();
    QCoro::Task<void> disconnectChat();
    // Back in the foreground while the link is awaited: the polling ends with one refresh.
    void onApplicationStateChanged(Qt::ApplicationState state);

private:
    Clock &_clock() const;

    bool _awaiting = false;
    int _pollRun = 0;

    QWidget *_linked = nullptr;
    QLabel *_name = nullptr;
    IconButton *_refresh = nullptr;
    IconButton *_unlink = nullptr;
    QWidget *_unlinked = nullptr;
    QLabel *_title = nullptr;
    QLabel *_line = nullptr;
    AppButton *_connectButton = nullptr;
};

} // namespace karvo
