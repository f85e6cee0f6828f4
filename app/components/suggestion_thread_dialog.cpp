/*
 * Shows the replies to suggestions in an adaptive modal, either one admin thread or, for a user,
 * the suggestions that have unread replies. The constructor builds a header, four alternative body
 * pages (loading ring, card list, chat, empty label) and a reply row. _applyState then shows one
 * of them from _selected, _loading, _sending and whether the current list is empty. Loading and
 * sending are coroutines started without being awaited; each guards `this` with a QPointer across
 * its awaits. A request counter drops replies fetched for a thread the user has since left.
 * Rebuilding the list or the chat throws the old widgets away and creates new ones.
 */
#include "components/suggestion_thread_dialog.h"

#include "components/ui/label_style.h"
#include "components/ui/ui_language.h"
#include "components/ui/icon.h"
#include "components/ui/progress_ring.h"
#include "components/ui/rounded_input.h"
#include "components/ui/scroll_area.h"
#include "components/ui/snackbar.h"
#include "services/api_service.h"
#include "theme/theme.h"
#include "theme/theme_modal.h"

#include <QEasingCurve>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <exception>

namespace karvo {

namespace {

// Marks one reply as read without anybody waiting for it; a failure changes nothing.
QCoro::Task<void> markReadQuietly(ApiService *api, QString replyId)
{
    // _loadReplies starts this without co_await and never looks at its result, so any error has to
    // be caught here.
    try {
        co_await api->markReplyRead(replyId);
    } catch (...) {
        // The reply stays unread on the server; the next opening tries again.
    }
}

// The standard ease-out curve: a cubic Bézier through (0, 0), (0.58, 1) and (1, 1).
QEasingCurve easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

// Empties a column's layout item by item. Each widget is hidden at once, so it leaves the screen
// and the cards() and bubbles() lookups right away. deleteLater defers the actual deletion to the
// event loop.
void clearColumn(QWidget *column)
{
    QLayout *layout = column->layout();
    // takeAt(0) returns null once nothing is left, which ends the loop; the column must already
    // have a layout.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        // Deleting the layout item does not delete its widget; stretches and spacers are freed
        // here.
        delete item;
    }
}

// Turns the modal's Task<optional<bool>> into a Task<void> that finishes when the modal closes;
// the result is dropped.
QCoro::Task<void> untilClosed(QCoro::Task<std::optional<bool>> closing)
{
    co_await std::move(closing);
}

// A plain function, not a coroutine: it opens the modal at once and returns the task that waits
// for the modal to close.
QCoro::Task<void> showThread(QWidget *context, ApiService &api, const Theme &theme,
                             std::optional<Suggestion> suggestion, bool asAdmin, bool unreadMode)
{
    // Default-constructed, not fromTheme: only the width is read here.
    const SuggestionThreadStyle style;
    ModalOptions options;
    options.maxWidth = style.maxWidth;
    // The dialog asks for its own height (at most 600, inside the window's inset).
    options.maxHeightFactor = 1.0;
    // The modal's name follows the language of `context` at the time of opening.
    options.accessibleName = SuggestionThreadTexts::of(uiLanguageOf(context)).dialogName;
    // The factory captures by reference, `suggestion` included, and moves it into the dialog; the
    // factory can only be used while showThread is still running.
    auto closing = showAdaptiveModal<bool>(
        context, theme,
        [&](AdaptiveModal &modal) -> QWidget * {
            auto *dialog =
                new SuggestionThreadDialog(api, theme, std::move(suggestion), asAdmin, unreadMode);
            // The dialog's close button asks the modal to dismiss instead of closing the dialog
            // itself.
            QObject::connect(dialog, &SuggestionThreadDialog::closeRequested, &modal,
                             &AdaptiveModal::requestDismiss);
            // A reply written but not sent is not thrown away without asking.
            modal.setDismissGuard([dialog] { return dialog->hasUnsentReply(); });
            return dialog;
        },
        options);
    return untilClosed(std::move(closing));
}

} // namespace

// The widgets must exist before the animation, theme, texts and state are applied below, since
// each of those steps reaches into them. Loading starts last.
SuggestionThreadDialog::SuggestionThreadDialog(ApiService &api, const Theme &theme,
                                               std::optional<Suggestion> suggestion, bool asAdmin,
                                               bool unreadMode, QWidget *parent)
    : QWidget(parent), _api(api), _theme(theme), _asAdmin(asAdmin), _unreadMode(unreadMode),
      _style(SuggestionThreadStyle::fromTheme(theme))
{
    setObjectName(QStringLiteral("suggestionThreadDialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _buildHeader(column);
    _buildBody(column);
    _buildInput(column);

    // The animation writes its interpolated value into the chat's scroll bar; _scrollToBottom sets
    // the start and end values.
    _scrollAnimation = new QVariantAnimation(this);
    _scrollAnimation->setDuration(_style.scrollMs);
    _scrollAnimation->setEasingCurve(easeOut());
    connect(_scrollAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _scrollController->verticalScrollBar()->setValue(v.toInt());
    });

    connect(&_theme, &Theme::changed, this, &SuggestionThreadDialog::_applyTheme);
    _applyTheme();
    _setTexts();
    _applyState();

    // In unread mode the `suggestion` argument is not used: the dialog starts on the list fetched
    // from the server.
    if (_unreadMode) {
        // Runs up to its first await and resumes when the fetch answers; the constructor does not
        // wait for it.
        _loadUnreadSuggestions();
    } else {
        _selected = std::move(suggestion);
        // The thread opens at once: the dialog opens on the reply field, not on "Close".
        if (_selected)
            setFocusProxy(_replyController->lineEdit());
        // Returns at once when no suggestion was given, without touching _loading.
        _loadReplies();
        // Without a suggestion there is nothing to fetch.
        if (!_selected) {
            // So this clears the loading page itself: no thread and no suggestions means the empty
            // label shows.
            _loading = false;
            _applyState();
        }
    }
}

SuggestionThreadDialog::~SuggestionThreadDialog() = default;

// User mode: no thread given, not admin, unread list.
QCoro::Task<void> SuggestionThreadDialog::showUserReplies(QWidget *context, ApiService &api,
                                                          const Theme &theme)
{
    return showThread(context, api, theme, std::nullopt, false, true);
}

// Admin mode: the given thread opens at once, and there is no list to go back to.
QCoro::Task<void> SuggestionThreadDialog::showAdminThread(QWidget *context, ApiService &api,
                                                          const Theme &theme, Suggestion suggestion)
{
    return showThread(context, api, theme, std::move(suggestion), true, false);
}

QString SuggestionThreadDialog::_formatTime(const QDateTime &dateTime)
{
    // Day and month without a year, 24-hour time, in the QDateTime's own time spec: 5 March 14:07
    // gives "05.03 14:07".
    return dateTime.toString(QStringLiteral("dd.MM HH:mm"));
}

// --- Building -------------------------------------------------------------------------------

void SuggestionThreadDialog::_buildHeader(QVBoxLayout *column)
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(_style.headerPadding, _style.headerPadding, _style.headerPadding,
                            _style.headerPadding);
    row->setSpacing(_style.headerSpacing);
    // The icon buttons start without names; _setTexts gives them their tooltips.
    _backButton = new IconButton(QStringLiteral("arrow_back"), QString(), _theme, header);
    _backButton->setObjectName(QStringLiteral("threadBack"));
    _title = new ElidedLabel(header);
    _title->setObjectName(QStringLiteral("threadTitle"));
    _closeButton = new IconButton(QStringLiteral("close"), QString(), _theme, header);
    _closeButton->setObjectName(QStringLiteral("threadClose"));
    // The title keeps its place when the back arrow is hidden.
    row->addSpacing(_style.headerPadding);
    row->addWidget(_backButton);
    row->addWidget(_title, 1);
    row->addWidget(_closeButton);
    column->addWidget(header);

    // A one-pixel line painted with the Window colour that _applyTheme sets. A plain QWidget
    // paints its background only with auto-fill on.
    _divider = new QWidget(this);
    _divider->setFixedHeight(1);
    _divider->setAutoFillBackground(true);
    column->addWidget(_divider);

    connect(_backButton, &IconButton::clicked, this, &SuggestionThreadDialog::_back);
    // A signal forwarded to a signal: the dialog only emits closeRequested, and showThread
    // connects it to the modal.
    connect(_closeButton, &IconButton::clicked, this, &SuggestionThreadDialog::closeRequested);
}

void SuggestionThreadDialog::_buildBody(QVBoxLayout *column)
{
    _loadingPage = new QWidget(this);
    auto *loadingLayout = new QVBoxLayout(_loadingPage);
    _loadingRing = new ProgressRing(_theme, _loadingPage);
    loadingLayout->addWidget(_loadingRing, 0, Qt::AlignCenter);
    column->addWidget(_loadingPage, 1);

    // Builds a scroll area around a padded inner column and returns the column through `inner`.
    // Both areas get stretch 1; _applyState shows at most one of them.
    auto makeList = [this, column](QWidget *&inner) {
        auto *scroll = new ScrollArea(this);
        inner = new QWidget;
        auto *layout = new QVBoxLayout(inner);
        layout->setContentsMargins(_style.bodyPadding, _style.bodyPadding, _style.bodyPadding,
                                   _style.bodyPadding);
        scroll->setWidget(inner);
        // The dialog's surface shows through.
        inner->setAutoFillBackground(false);
        scroll->viewport()->setAutoFillBackground(false);
        column->addWidget(scroll, 1);
        return scroll;
    };
    _listScroll = makeList(_listColumn);
    _listScroll->setObjectName(QStringLiteral("suggestionList"));
    // The cards take the focus themselves, and the area scrolls to the focused one.
    _listScroll->setFocusPolicy(Qt::NoFocus);
    _listColumn->layout()->setSpacing(_style.cardSpacing);
    // The chat area is the one _scrollToBottom and the scroll animation move.
    _scrollController = makeList(_chatColumn);
    _scrollController->setObjectName(QStringLiteral("replyList"));
    _chatColumn->layout()->setSpacing(_style.bubbleSpacing);

    // One label serves both the empty list and the empty chat, with the same text in both cases.
    _emptyLabel = new QLabel(this);
    _emptyLabel->setObjectName(QStringLiteral("threadEmpty"));
    _emptyLabel->setAlignment(Qt::AlignCenter);
    _emptyLabel->setWordWrap(true);
    column->addWidget(_emptyLabel, 1);
}

void SuggestionThreadDialog::_buildInput(QVBoxLayout *column)
{
    _inputRow = new QWidget(this);
    auto *row = new QHBoxLayout(_inputRow);
    row->setContentsMargins(_style.inputPadding, _style.inputPadding, _style.inputPadding,
                            _style.inputPadding);
    row->setSpacing(_style.headerSpacing);
    // Label and hint start empty; _setTexts fills in the hint.
    _replyController = new RoundedInput(QString(), QString(), QString(), _theme, _inputRow);
    _replyController->setObjectName(QStringLiteral("replyInput"));
    _replyController->setStyleFunction([](const Theme &theme) {
        RoundedInputStyle s = RoundedInputStyle::fromTheme(theme);
        // A default style is used only to read the input height; the other values come from the
        // theme.
        s.height = SuggestionThreadStyle().inputHeight;
        return s;
    });
    _sendButton = new IconButton(QStringLiteral("send"), QString(), _theme, _inputRow);
    _sendButton->setObjectName(QStringLiteral("replySend"));
    _sendButton->setStyleFunction([](const Theme &theme) {
        IconButtonStyle s = IconButtonStyle::fromTheme(theme);
        s.color = theme.colors().accent;
        // Disabled only while sending, when the ring takes the icon's place.
        s.disabledColor = Qt::transparent;
        return s;
    });
    // The ring lives inside the send button, so _applyState centres it by hand. Mouse events pass
    // through it to the button.
    _sendRing = new ProgressRing(_theme, _sendButton);
    _sendRing->setStyleFunction([](const Theme &theme) {
        ProgressRingStyle s = ProgressRingStyle::fromTheme(theme);
        s.diameter = SuggestionThreadStyle().sendRingDiameter;
        return s;
    });
    _sendRing->setAttribute(Qt::WA_TransparentForMouseEvents);
    _sendRing->hide();
    row->addWidget(_replyController, 1);
    row->addWidget(_sendButton, 0, Qt::AlignVCenter);
    column->addWidget(_inputRow);

    // Enter and the button both go through _send, whose guard drops empty text and a second send
    // while one is on its way; the returned task is not kept.
    connect(_replyController, &RoundedInput::submitted, this, [this] { _send(); });
    connect(_sendButton, &IconButton::clicked, this, [this] { _send(); });
}

// One card per suggestion in list order; the closing stretch keeps the cards at the top when they
// do not fill the area.
void SuggestionThreadDialog::_buildSuggestionList()
{
    clearColumn(_listColumn);
    auto *layout = static_cast<QVBoxLayout *>(_listColumn->layout());
    for (const Suggestion &suggestion : std::as_const(_suggestions)) {
        auto *card = new SuggestionCard(suggestion.title, suggestion.body, _theme, _listColumn);
        // The slot captures the id, not the suggestion. On a click it looks the id up in
        // _suggestions as they are then, so a card whose suggestion is gone does nothing.
        const QString id = suggestion.id;
        connect(card, &SuggestionCard::clicked, this, [this, id] {
            for (const Suggestion &s : std::as_const(_suggestions)) {
                if (s.id == id) {
                    _selectSuggestion(s);
                    return;
                }
            }
        });
        layout->addWidget(card);
    }
    layout->addStretch(1);
}

// Rebuilds the whole chat from _replies. previousOwn starts empty, so the first reply always gets
// a side name. Example: an admin viewing admin, admin, user gets "you" before the first reply and
// "user" before the third.
void SuggestionThreadDialog::_buildChat()
{
    clearColumn(_chatColumn);
    auto *layout = static_cast<QVBoxLayout *>(_chatColumn->layout());
    const SuggestionThreadTexts &texts = _texts();
    std::optional<bool> previousOwn;
    for (const SuggestionReply &reply : std::as_const(_replies)) {
        // A reply is the viewer's own when its author's side matches the side the dialog was
        // opened for.
        const bool own = reply.isAdmin == _asAdmin;
        // The two sides' bubbles differ little in colour: a run of replies from one side
        // starts with that side's name.
        if (previousOwn != own) {
            auto *name = new QLabel(own             ? texts.you
                                    : reply.isAdmin ? texts.administrator
                                                    : texts.user,
                                    _chatColumn);
            name->setObjectName(QStringLiteral("replySide"));
            name->setFont(_theme.font(_style.sideNameSize, 600));
            QPalette palette = name->palette();
            palette.setColor(QPalette::WindowText, _style.secondary);
            name->setPalette(palette);
            name->setAlignment(own ? Qt::AlignRight : Qt::AlignLeft);
            name->setContentsMargins(0, 0, 0, _style.sideNameGap);
            layout->addWidget(name);
        }
        previousOwn = own;
        // A row per reply: the free space beside the bubble lets it wrap at its own width.
        auto *row = new QWidget(_chatColumn);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto *bubble = new ReplyBubble(reply.text, _formatTime(reply.createdAt), own, _theme, row);
        // A stretch before the bubble pushes own replies to the right; the other side's stretch
        // comes after, pushing them to the left.
        if (own)
            rowLayout->addStretch(1);
        rowLayout->addWidget(bubble);
        if (!own)
            rowLayout->addStretch(1);
        layout->addWidget(row);
    }
    layout->addStretch(1);
}

// --- State ----------------------------------------------------------------------------------

const SuggestionThreadTexts &SuggestionThreadDialog::_texts() const
{
    return SuggestionThreadTexts::of(uiLanguageOf(this));
}

// Runs at construction and on every LocaleChange. The side names in the chat are set only when
// _buildChat runs.
void SuggestionThreadDialog::_setTexts()
{
    const SuggestionThreadTexts &texts = _texts();
    setAccessibleName(texts.dialogName);
    _backButton->setToolTipText(texts.back);
    _closeButton->setToolTipText(texts.close);
    _sendButton->setToolTipText(texts.send);
    _replyController->setHint(texts.replyHint);
    // With no label, the field is named by its hint.
    _replyController->setLabel(QString());
    // The reply list takes the focus, so that the keyboard scrolls it.
    _scrollController->setAccessibleName(texts.replies);
    _emptyLabel->setText(texts.noReplies);
    _title->setFullText(_selected ? _selected->title : texts.replies);
}

// Shown only in unread mode with a thread open and at least two suggestions. With one suggestion
// the list is skipped, so there is nothing to return to.
bool SuggestionThreadDialog::_isBackVisible() const
{
    return _selected.has_value() && _unreadMode && _suggestions.size() >= 2;
}

// Of the four body pages, the loading page shows while _loading. Otherwise the list shows when no
// thread is open, the chat shows when one is, and the empty label replaces either when it has
// nothing. The reply row shows whenever a thread is open and not loading, even with no replies.
void SuggestionThreadDialog::_applyState()
{
    const bool threadOpen = _selected.has_value();
    // "Empty" refers to whichever list the current page would show: replies in a thread,
    // suggestions otherwise.
    const bool empty = threadOpen ? _replies.isEmpty() : _suggestions.isEmpty();
    _backButton->setVisible(_isBackVisible());
    _title->setFullText(threadOpen ? _selected->title : _texts().replies);

    _loadingPage->setVisible(_loading);
    _listScroll->setVisible(!_loading && !threadOpen && !empty);
    _scrollController->setVisible(!_loading && threadOpen && !empty);
    _emptyLabel->setVisible(!_loading && empty);
    _inputRow->setVisible(threadOpen && !_loading);

    _sendButton->setEnabled(!_sending);
    _sendRing->setVisible(_sending);
    if (_sending) {
        // Centred in the button's rectangle: a 40-wide button and a 20-wide ring give x = 10.
        const QSize ring = _sendRing->sizeHint();
        _sendRing->setGeometry(QRect(QPoint((_sendButton->width() - ring.width()) / 2,
                                            (_sendButton->height() - ring.height()) / 2),
                                     ring));
    }

    // Keep the keyboard in the dialog: a control that just went away hands the focus on.
    QWidget *focus = QApplication::focusWidget();
    // Focus on a widget inside the dialog that has been hidden counts as outside, so it is moved
    // on.
    const bool focusInside = focus && isAncestorOf(focus) && focus->isVisible();
    // The focus goes to the first control that is visible, in order: the reply field, the first
    // card, then the close button.
    if (!focusInside && isVisible()) {
        if (_inputRow->isVisible())
            _replyController->lineEdit()->setFocus(Qt::OtherFocusReason);
        else if (_listScroll->isVisible() && !cards().isEmpty())
            cards().first()->setFocus(Qt::OtherFocusReason);
        else
            _closeButton->setFocus(Qt::OtherFocusReason);
    }
}

void SuggestionThreadDialog::_applyTheme()
{
    // The style is re-read in full on each theme change: fonts and colours follow the new theme.
    _style = SuggestionThreadStyle::fromTheme(_theme);
    setLabelStyle(_title, _theme.font(_style.titleSize, kSuggestionTitleWeight), _style.text);
    setLabelStyle(_emptyLabel, _theme.font(_style.emptySize), _style.secondary);
    QPalette divider = _divider->palette();
    divider.setColor(QPalette::Window, _style.divider);
    _divider->setPalette(divider);
    // The title's cut depends on the font.
    _title->setFullText(_title->fullText());
    update();
}

void SuggestionThreadDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LocaleChange)
        _setTexts();
    QWidget::changeEvent(event);
}

QSize SuggestionThreadDialog::sizeHint() const
{
    // As tall as allowed: at most 600, and 24 clear of the window's edges.
    int height = _style.maxHeight;
    // window() is the dialog itself when it is top-level, and then only the maximum applies. A
    // 500-high window with an inset of 24 gives 452.
    if (const QWidget *w = window(); w && w != this)
        height = std::min(height, w->height() - 2 * _style.windowInset);
    return {_style.maxWidth, std::max(height, 0)};
}

QString SuggestionThreadDialog::titleText() const
{
    return _title->fullText();
}

// Only direct, non-hidden children count, so cards that clearColumn hid but has not yet deleted
// are left out.
QList<SuggestionCard *> SuggestionThreadDialog::cards() const
{
    QList<SuggestionCard *> found;
    for (SuggestionCard *card :
         _listColumn->findChildren<SuggestionCard *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!card->isHidden())
            found.append(card);
    }
    return found;
}

// Each chat row is a direct child holding at most one bubble. Side-name labels have no bubble
// child and are skipped, as are hidden rows awaiting deletion.
QList<ReplyBubble *> SuggestionThreadDialog::bubbles() const
{
    QList<ReplyBubble *> found;
    for (QWidget *row :
         _chatColumn->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (row->isHidden())
            continue;
        if (auto *bubble = row->findChild<ReplyBubble *>(QString(), Qt::FindDirectChildrenOnly))
            found.append(bubble);
    }
    return found;
}

// --- Operations -----------------------------------------------------------------------------

QCoro::Task<void> SuggestionThreadDialog::_loadUnreadSuggestions()
{
    // The API reference and a QPointer are taken before the await, because the dialog may be
    // destroyed while it waits.
    QPointer<SuggestionThreadDialog> self(this);
    ApiService &api = _api;
    std::optional<QList<Suggestion>> fetched;
    try {
        // A failure leaves `fetched` empty, so _suggestions keeps what it held, empty at first.
        fetched = co_await api.getMyUnreadSuggestions();
    } catch (...) {
        // An empty list is shown; nothing is reported.
    }
    if (!self)
        co_return;
    if (fetched)
        _suggestions = *fetched;
    // A single suggestion opens straight into its thread. The list is never built, and the back
    // arrow stays hidden. _loadReplies clears the loading state.
    if (_suggestions.size() == 1) {
        _selected = _suggestions.first();
        co_await _loadReplies();
        co_return;
    }
    _loading = false;
    _buildSuggestionList();
    _applyState();
}

// The thread's replies load in the background; the selection shows at once with the loading page.
void SuggestionThreadDialog::_selectSuggestion(Suggestion suggestion)
{
    _selected = std::move(suggestion);
    _loadReplies();
}

void SuggestionThreadDialog::_back()
{
    _selected.reset();
    _replies.clear();
    // A fetch still running belongs to the thread just left.
    ++_repliesRequest;
    _loading = false;
    // With _replies now empty, this removes the old thread's bubbles.
    _buildChat();
    _applyState();
}

// Copies everything it needs out of the dialog before the await. It flips to the loading page
// first and back once the answer arrives.
QCoro::Task<void> SuggestionThreadDialog::_loadReplies()
{
    if (!_selected)
        co_return;
    QPointer<SuggestionThreadDialog> self(this);
    ApiService *api = &_api;
    const bool asAdmin = _asAdmin;
    const QString id = _selected->id;
    // Each load takes a new number. Example: loading thread A takes 3; going back makes it 4 and
    // opening B makes it 5, so A's answer sees 3 ≠ 5 and is dropped.
    const int request = ++_repliesRequest;
    _loading = true;
    _applyState();

    std::optional<QList<SuggestionReply>> fetched;
    try {
        fetched = co_await api->getSuggestionReplies(id);
    } catch (...) {
        // The previous replies stay; nothing is reported.
    }
    if (fetched) {
        // Replies from the other side that are still unread are marked on the server. This happens
        // even when the answer is then dropped, since only the copied API pointer is used.
        for (const SuggestionReply &reply : std::as_const(*fetched)) {
            if (!reply.isRead && reply.isAdmin != asAdmin)
                markReadQuietly(api, reply.id);
        }
    }
    // Closed, or another thread opened meanwhile: this answer is not shown.
    if (!self || request != _repliesRequest)
        co_return;
    _loading = false;
    if (fetched) {
        // On a failed fetch the previous replies and the chat stay as they were.
        _replies = *fetched;
        _buildChat();
    }
    _applyState();
    if (fetched)
        _scrollToBottom();
}

void SuggestionThreadDialog::_scrollToBottom()
{
    // After the next frame, once the new bubbles have their sizes.
    QTimer::singleShot(0, this, [this] {
        // Nothing to scroll when the chat page is hidden, for instance when the thread has no
        // replies.
        if (!_scrollController->isVisible())
            return;
        // Lays out the column now, so the scroll bar's maximum already covers the new bubbles.
        _chatColumn->layout()->activate();
        QScrollBar *bar = _scrollController->verticalScrollBar();
        // Restarting from the current value lets a scroll already in motion continue smoothly
        // toward the new bottom.
        _scrollAnimation->stop();
        _scrollAnimation->setStartValue(bar->value());
        _scrollAnimation->setEndValue(bar->maximum());
        _scrollAnimation->start();
    });
}

QCoro::Task<void> SuggestionThreadDialog::_send()
{
    const QString text = _replyController->text().trimmed();
    // Enter while a reply is on its way would send it twice.
    if (text.isEmpty() || !_selected || _sending)
        co_return;
    QPointer<SuggestionThreadDialog> self(this);
    ApiService &api = _api;
    const QString id = _selected->id;
    // Disables the send button and shows the ring until the reply is sent and the thread reloaded.
    _sending = true;
    _applyState();

    std::optional<QString> error;
    try {
        co_await api.createSuggestionReply(id, text);
        // Checked after the first await, before the input is touched.
        if (!self)
            co_return;
        // Only what was sent goes: text typed meanwhile stays.
        if (_replyController->text().trimmed() == text)
            _replyController->setText(QString());
        // Awaited so that _sending stays set until the reloaded thread is shown.
        co_await _loadReplies();
    } catch (const std::exception &e) {
        // Exceptions not derived from std::exception give an empty message, which shows no
        // snackbar.
        error = QString::fromUtf8(e.what());
    } catch (...) {
        error = QString();
    }
    if (!self)
        co_return;
    if (error && !error->isEmpty())
        Snackbar::showMessage(this, *error, _theme);
    // Cleared on success and failure alike, so the button is enabled again either way.
    _sending = false;
    _applyState();
    // The send button gave the focus away while it was disabled: the next reply is written
    // where the last one was.
    if (_inputRow->isVisible())
        _replyController->lineEdit()->setFocus(Qt::OtherFocusReason);
}

// Text of only whitespace does not count, so the modal can close without asking.
bool SuggestionThreadDialog::hasUnsentReply() const
{
    return !_replyController->text().trimmed().isEmpty();
}

} // namespace karvo
