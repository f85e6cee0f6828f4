#pragma once

#include "components/suggestion_thread_parts.h"
#include "models/suggestion.h"
#include "models/suggestion_reply.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;
class QVariantAnimation;

namespace karvo {

class ApiService;
class IconButton;
class ProgressRing;
class RoundedInput;
class ScrollArea;
class Theme;

// The thread of one suggestion, where a user and the administrators read and write replies.
// A user opens it from the notice of unread replies (unread mode: first the list of the
// user's suggestions with unread replies; with exactly one, its thread at once); an
// administrator opens one suggestion's thread directly. A reply is the viewer's own when its
// isAdmin equals asAdmin; opening a thread marks the other side's unread replies as read.
//
// The widgets are built once; the suggestion cards and the reply bubbles are made again when
// their list changes. Requests still running when the dialog closes finish without touching
// it.
class SuggestionThreadDialog : public QWidget {
    Q_OBJECT
public:
    SuggestionThreadDialog(ApiService &api, const Theme &theme,
                           std::optional<Suggestion> suggestion, bool asAdmin, bool unreadMode,
                           QWidget *parent = nullptr);
    ~SuggestionThreadDialog() override;

    // For a user: the suggestions with unread replies. Completes when the dialog is closed.
    static QCoro::Task<void> showUserReplies(QWidget *context, ApiService &api, const Theme &theme);
    // For an administrator: the thread of one suggestion. Completes when the dialog is closed.
    static QCoro::Task<void> showAdminThread(QWidget *context, ApiService &api, const Theme &theme,
                                             Suggestion suggestion);

    // "dd.MM HH:mm" of the value as it was read, as the value holds it (no zone conversion).
    static QString _formatTime(const QDateTime &dateTime);

    bool asAdmin() const { return _asAdmin; }
    bool unreadMode() const { return _unreadMode; }
    bool isLoading() const { return _loading; }
    bool isSending() const { return _sending; }
    const std::optional<Suggestion> &selected() const { return _selected; }
    const QList<Suggestion> &suggestions() const { return _suggestions; }
    const QList<SuggestionReply> &replies() const { return _replies; }

    IconButton *backButton() const { return _backButton; }
    IconButton *closeButton() const { return _closeButton; }
    IconButton *sendButton() const { return _sendButton; }
    ProgressRing *sendRing() const { return _sendRing; }
    ProgressRing *loadingRing() const { return _loadingRing; }
    RoundedInput *replyInput() const { return _replyController; }
    QString titleText() const;
    QLabel *emptyLabel() const { return _emptyLabel; }
    ScrollArea *listArea() const { return _listScroll; }
    ScrollArea *chatArea() const { return _scrollController; }
    QList<SuggestionCard *> cards() const;
    QList<ReplyBubble *> bubbles() const;

    // A reply is written in the field and not sent.
    bool hasUnsentReply() const;

    void _selectSuggestion(Suggestion suggestion);
    void _back();
    QCoro::Task<void> _send();

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return false; }

Q_SIGNALS:
    // The close button was pressed.
    void closeRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    // Widgets made once.
    void _buildHeader(QVBoxLayout *column);
    void _buildBody(QVBoxLayout *column);
    void _buildInput(QVBoxLayout *column);
    // Widgets made again from the data.
    void _buildSuggestionList();
    void _buildChat();
    // Texts of the language in effect.
    void _setTexts();
    // Visibility and enabled state from the dialog's state.
    void _applyState();
    void _applyTheme();
    const SuggestionThreadTexts &_texts() const;
    bool _isBackVisible() const;

    QCoro::Task<void> _loadUnreadSuggestions();
    QCoro::Task<void> _loadReplies();
    void _scrollToBottom();

    ApiService &_api;
    const Theme &_theme;
    const bool _asAdmin;
    const bool _unreadMode;
    SuggestionThreadStyle _style;

    QList<Suggestion> _suggestions;
    QList<SuggestionReply> _replies;
    std::optional<Suggestion> _selected;
    bool _loading = true;
    bool _sending = false;
    // Counts reply fetches: only the newest one may fill the thread.
    int _repliesRequest = 0;

    IconButton *_backButton = nullptr;
    ElidedLabel *_title = nullptr;
    IconButton *_closeButton = nullptr;
    QWidget *_divider = nullptr;
    QWidget *_loadingPage = nullptr;
    ProgressRing *_loadingRing = nullptr;
    ScrollArea *_listScroll = nullptr;
    QWidget *_listColumn = nullptr;
    ScrollArea *_scrollController = nullptr; // the reply list
    QWidget *_chatColumn = nullptr;
    QLabel *_emptyLabel = nullptr;
    QWidget *_inputRow = nullptr;
    RoundedInput *_replyController = nullptr;
    IconButton *_sendButton = nullptr;
    ProgressRing *_sendRing = nullptr;
    QVariantAnimation *_scrollAnimation = nullptr;
};

} // namespace karvo
