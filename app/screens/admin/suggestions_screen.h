#pragma once

#include "models/suggestion.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace karvo {

class ApiService;
class IconButton;
class ModerationCard;
class ProgressRing;
class ScrollArea;
class Theme;

// The administrators' inbox of the suggestions users send: every suggestion with its author
// and date, new ones marked, the unread replies of each thread counted, and the moderation
// actions (open the thread, mark done, ban or unban the author, delete). Every server
// failure here is silent: the list keeps what it showed.
class SuggestionsScreen : public QWidget {
    Q_OBJECT
public:
    SuggestionsScreen(ApiService &api, const Theme &theme, QWidget *parent = nullptr);
    ~SuggestionsScreen() override;

    const QList<Suggestion> &suggestions() const { return _suggestions; }
    bool isLoading() const { return _loading; }

    QLabel *titleLabel() const { return _title; }
    IconButton *refreshButton() const { return _refresh; }
    ProgressRing *loadingRing() const { return _loadingRing; }
    QLabel *emptyLabel() const { return _emptyLabel; }
    ScrollArea *listArea() const { return _scroll; }
    // The cards in list order.
    QList<ModerationCard *> cards() const;
    ModerationCard *card(const QString &id) const { return _cards.value(id); }

    QCoro::Task<void> _load();
    QCoro::Task<void> _toggle(QString id);
    QCoro::Task<void> _toggleBan(Suggestion suggestion);
    QCoro::Task<void> _delete(QString id);
    QCoro::Task<void> _openThread(Suggestion suggestion);

protected:
    void changeEvent(QEvent *event) override;

private:
    void _build();
    void _setTexts();
    void _applyTheme();
    // Which of spinner, empty text and list shows.
    void _applyState();
    // Brings the cards in step with the list: a card per id, reused while its suggestion
    // stays, so that the keyboard focus stays on it.
    void _applyList();
    void _replace(const Suggestion &suggestion);

    ApiService &_api;
    const Theme &_theme;
    QList<Suggestion> _suggestions;
    bool _loading = true;
    // Counts list fetches: only the newest one may fill the list.
    int _loadRequest = 0;

    QLabel *_title = nullptr;
    IconButton *_refresh = nullptr;
    QWidget *_loadingBox = nullptr;
    ProgressRing *_loadingRing = nullptr;
    QLabel *_emptyLabel = nullptr;
    ScrollArea *_scroll = nullptr;
    QWidget *_listColumn = nullptr;
    QVBoxLayout *_listLayout = nullptr;
    QHash<QString, ModerationCard *> _cards;
};

} // namespace karvo
