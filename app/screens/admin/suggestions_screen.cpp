/*
 * Shows the administrators' list of suggestions and carries out the moderation actions through the
 * API. The constructor builds a title bar, a spinner, an empty-state label and a scrolling list,
 * then starts a load; _applyState picks which of those three is visible from _loading and from
 * whether the list is empty. Card signals start coroutines through fireAndForget, and each
 * coroutine, once the server answers, changes _suggestions and calls _applyList, which matches the
 * card widgets to the list by id. Every coroutine checks a QPointer after each await, since the
 * screen may be destroyed in the meantime.
 */
#include "screens/admin/suggestions_screen.h"

#include "components/suggestion_thread_dialog.h"
#include "components/ui/icon.h"
#include "components/ui/progress_ring.h"
#include "components/ui/scroll_area.h"
#include "providers/fire_and_forget.h"
#include "screens/admin/moderation_card.h"
#include "screens/admin/suggestions_texts.h"
#include "services/api_service.h"
#include "theme/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <exception>

namespace karvo {

namespace {

// Sizes of the screen (logical pixels; font sizes nominal).
struct SuggestionsScreenStyle {
    int padding = 16;
    int titleBarHeight = 56;
    int cardSpacing = 8;
    double titleSize = 20;
    double emptySize = 15;
};

} // namespace

SuggestionsScreen::SuggestionsScreen(ApiService &api, const Theme &theme, QWidget *parent)
    : QWidget(parent), _api(api), _theme(theme)
{
    setObjectName(QStringLiteral("suggestionsScreen"));
    _build();
    connect(&_theme, &Theme::changed, this, &SuggestionsScreen::_applyTheme);
    _applyTheme();
    _setTexts();
    _applyState();
    // _loading starts true, so _applyState has already shown the spinner by the time this first
    // load begins.
    fireAndForget(_load());
}

SuggestionsScreen::~SuggestionsScreen() = default;

void SuggestionsScreen::_build()
{
    const SuggestionsScreenStyle style;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setFixedHeight(style.titleBarHeight);
    auto *barRow = new QHBoxLayout(bar);
    // The right margin is 6 less than the left (10 against 16).
    barRow->setContentsMargins(style.padding, 0, style.padding - 6, 0);
    _title = new QLabel(bar);
    _title->setObjectName(QStringLiteral("suggestionsTitle"));
    _refresh = new IconButton(QStringLiteral("refresh"), QString(), _theme, bar);
    _refresh->setObjectName(QStringLiteral("refreshButton"));
    connect(_refresh, &QAbstractButton::clicked, this, [this] { fireAndForget(_load()); });
    barRow->addWidget(_title, 1);
    barRow->addWidget(_refresh);
    column->addWidget(bar);

    _loadingBox = new QWidget(this);
    auto *loadingColumn = new QVBoxLayout(_loadingBox);
    _loadingRing = new ProgressRing(_theme, _loadingBox);
    loadingColumn->addWidget(_loadingRing, 0, Qt::AlignCenter);
    column->addWidget(_loadingBox, 1);

    _emptyLabel = new QLabel(this);
    _emptyLabel->setObjectName(QStringLiteral("noSuggestions"));
    _emptyLabel->setAlignment(Qt::AlignCenter);
    column->addWidget(_emptyLabel, 1);

    _scroll = new ScrollArea(this);
    _scroll->setObjectName(QStringLiteral("suggestionsList"));
    // Created without a parent; setWidget hands it to the scroll area.
    _listColumn = new QWidget;
    _listLayout = new QVBoxLayout(_listColumn);
    _listLayout->setContentsMargins(style.padding, 0, style.padding, style.padding);
    _listLayout->setSpacing(style.cardSpacing);
    // The trailing stretch keeps the cards at the top. Cards are inserted in front of it, so the
    // layout always holds one item more than the number of cards.
    _listLayout->addStretch(1);
    _scroll->setWidget(_listColumn);
    // The window's background shows through (setWidget turns the fill on).
    _listColumn->setAutoFillBackground(false);
    _scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(_scroll, 1);
}

void SuggestionsScreen::_setTexts()
{
    const SuggestionsTexts &t = SuggestionsTexts::of(uiLanguageOf(this));
    _title->setText(t.title);
    _scroll->setAccessibleName(t.title);
    _refresh->setToolTipText(t.refresh);
    _emptyLabel->setText(t.empty);
}

void SuggestionsScreen::_applyTheme()
{
    const SuggestionsScreenStyle style;
    const ThemeColors &c = _theme.colors();
    _title->setFont(_theme.font(style.titleSize, 700));
    QPalette title = _title->palette();
    title.setColor(QPalette::WindowText, c.text);
    _title->setPalette(title);
    _emptyLabel->setFont(_theme.font(style.emptySize));
    QPalette empty = _emptyLabel->palette();
    empty.setColor(QPalette::WindowText, c.textSecondary);
    _emptyLabel->setPalette(empty);
}

void SuggestionsScreen::_applyState()
{
    // The flags exclude one another, so exactly one of the three widgets is visible.
    _loadingBox->setVisible(_loading);
    _emptyLabel->setVisible(!_loading && _suggestions.isEmpty());
    _scroll->setVisible(!_loading && !_suggestions.isEmpty());
}

QList<ModerationCard *> SuggestionsScreen::cards() const
{
    QList<ModerationCard *> list;
    for (int i = 0; i < _listLayout->count(); ++i) {
        // The stretch item has no widget; qobject_cast of a null pointer gives null, so the
        // stretch is skipped.
        if (auto *card = qobject_cast<ModerationCard *>(_listLayout->itemAt(i)->widget()))
            list.append(card);
    }
    return list;
}

void SuggestionsScreen::_applyList()
{
    // take removes each matched card from _cards, so once the loop ends _cards holds only the
    // cards whose ids are no longer in the list.
    QHash<QString, ModerationCard *> kept;
    for (const Suggestion &s : _suggestions) {
        ModerationCard *card = _cards.take(s.id);
        if (card) {
            // Reusing the widget instead of replacing it keeps keyboard focus and any text
            // selection on the card.
            card->setSuggestion(s);
        } else {
            card = new ModerationCard(s, _theme, _listColumn);
            connect(card, &ModerationCard::toggleRequested, this,
                    [this](const QString &id) { fireAndForget(_toggle(id)); });
            connect(card, &ModerationCard::banRequested, this,
                    [this](const Suggestion &s) { fireAndForget(_toggleBan(s)); });
            connect(card, &ModerationCard::deleteRequested, this,
                    [this](const QString &id) { fireAndForget(_delete(id)); });
            connect(card, &ModerationCard::threadRequested, this,
                    [this](const Suggestion &s) { fireAndForget(_openThread(s)); });
        }
        kept.insert(s.id, card);
    }
    // Cards of suggestions that are gone: hidden now, deleted later (the accessibility
    // bridge may still hold them).
    for (ModerationCard *gone : std::as_const(_cards)) {
        _listLayout->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    // From here _cards holds exactly one card for each id in _suggestions.
    _cards = kept;
    // In list order, before the closing stretch.
    for (int i = 0; i < _suggestions.size(); ++i) {
        ModerationCard *card = _cards.value(_suggestions[i].id);
        // Moving each card to index i leaves the cards at positions 0 to n−1 in list order, with
        // the stretch last. For a new card that is not yet in the layout, removeWidget does
        // nothing.
        _listLayout->removeWidget(card);
        _listLayout->insertWidget(i, card);
        // Children created after their parent is already visible are not shown automatically, so
        // new cards need this call.
        card->show();
    }
    // Tab goes through the cards in list order.
    QWidget *previous = _refresh;
    for (ModerationCard *card : cards()) {
        for (QWidget *control :
             {static_cast<QWidget *>(card->checkBox()), static_cast<QWidget *>(card->replyButton()),
              static_cast<QWidget *>(card->banButton()),
              static_cast<QWidget *>(card->deleteButton())}) {
            QWidget::setTabOrder(previous, control);
            previous = control;
        }
    }
    _applyState();
}

void SuggestionsScreen::_replace(const Suggestion &suggestion)
{
    // Every entry with a matching id is replaced, and then the whole list is reconciled.
    for (Suggestion &s : _suggestions) {
        if (s.id == suggestion.id)
            s = suggestion;
    }
    _applyList();
}

QCoro::Task<void> SuggestionsScreen::_load()
{
    QPointer<SuggestionsScreen> self(this);
    // Every call gets a new number. If refresh is clicked twice, requests 1 and 2 are in flight,
    // and an answer to 1 that arrives after 2 is dropped; _loading stays true until the newest
    // request answers.
    const int request = ++_loadRequest;
    _loading = true;
    _applyState();
    try {
        QList<Suggestion> list = co_await _api.getSuggestions();
        // self is checked first, because reading _loadRequest after the screen is destroyed would
        // touch freed memory.
        if (!self || request != _loadRequest)
            co_return;
        _suggestions = std::move(list);
        _loading = false;
        _applyList();
    } catch (const std::exception &) {
        if (!self || request != _loadRequest)
            co_return;
        // The previous list stays.
        _loading = false;
        _applyState();
    }
}

QCoro::Task<void> SuggestionsScreen::_toggle(QString id)
{
    QPointer<SuggestionsScreen> self(this);
    try {
        // The card is updated from the server's answer rather than by flipping the flag locally.
        const Suggestion answer = co_await _api.toggleSuggestion(id);
        if (!self)
            co_return;
        _replace(answer);
    } catch (const std::exception &) {
        // Silent: the checkbox keeps showing the server's last state.
    }
}

QCoro::Task<void> SuggestionsScreen::_toggleBan(Suggestion suggestion)
{
    QPointer<SuggestionsScreen> self(this);
    try {
        // Which call is made depends on the flag in the copy the card sent, not on the current
        // entry in _suggestions.
        if (suggestion.isBanned)
            co_await _api.unbanSuggestionUser(suggestion.id);
        else
            co_await _api.banSuggestionUser(suggestion.id);
        if (!self)
            co_return;
        // Only this entry changes here; the author's other suggestions follow on the next load.
        for (Suggestion &s : _suggestions) {
            if (s.id == suggestion.id)
                s = s.copyWith(!suggestion.isBanned);
        }
        _applyList();
    } catch (const std::exception &) {
    }
}

QCoro::Task<void> SuggestionsScreen::_delete(QString id)
{
    QPointer<SuggestionsScreen> self(this);
    try {
        co_await _api.deleteSuggestion(id);
        if (!self)
            co_return;
        // Removes every entry with this id; _applyList then hides the card and schedules it for
        // deletion.
        _suggestions.removeIf([&id](const Suggestion &s) { return s.id == id; });
        _applyList();
    } catch (const std::exception &) {
    }
}

QCoro::Task<void> SuggestionsScreen::_openThread(Suggestion suggestion)
{
    QPointer<SuggestionsScreen> self(this);
    // Reading a new suggestion's thread reads it, whatever the window's width (the server
    // marks the waiting suggestions read all at once).
    if (ModerationCard::isNew(suggestion)) {
        try {
            // This catch takes any exception, unlike the other handlers here, which catch only
            // std::exception.
            co_await _api.markSuggestionsRead();
        } catch (...) {
            // It stays new; the thread opens all the same.
        }
        if (!self)
            co_return;
    }
    // Resumes only when the dialog is done, and self is checked afterwards because the screen may
    // be gone by then.
    co_await SuggestionThreadDialog::showAdminThread(this, _api, _theme, std::move(suggestion));
    if (!self)
        co_return;
    // Unread counts and new marks come back from the server.
    co_await _load();
}

void SuggestionsScreen::changeEvent(QEvent *event)
{
    // Only the screen's own strings change here; each card handles its own LocaleChange.
    if (event->type() == QEvent::LocaleChange)
        _setTexts();
    QWidget::changeEvent(event);
}

} // namespace karvo
