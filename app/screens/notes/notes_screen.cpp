/*
 * Shows the note state's notes in a lazily built list whose rows come in three widget kinds: a
 * single card, a grid row holding two expanded cards, or a compact list row. _rebuild turns the
 * current notes and layout into keyed rows, and the lazy list calls _bindRow to fill each widget
 * it holds with the note for that row index. Changes to the note state, a locale change and a
 * resize that crosses the compact boundary all go through the next-turn timer, so several in one
 * turn rebuild once. Editing and deleting are coroutines that wait on a sheet or a confirm dialog,
 * check a guarded pointer, and then call the note state.
 */
#include "screens/notes/notes_screen.h"

#include "components/lazy_list_page.h"
#include "components/sheets/add_note_sheet.h"
#include "components/ui/confirm_dialog.h"
#include "components/ui/icon.h"
#include "providers/fire_and_forget.h"
#include "providers/note_provider.h"
#include "screens/notes/note_card.h"
#include "screens/notes/note_list_row.h"
#include "screens/notes/notes_texts.h"
#include "theme/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>

namespace karvo {

namespace {

// Row kinds for the lazy list: _rebuild tags each row with one, and the factory in the constructor
// maps it back to a widget class, any other value giving a plain card.
constexpr int kCardRow = 0;
constexpr int kGridRow = 1;
constexpr int kListRow = 2;

// Two expanded cards side by side, each 2.2 times as wide as high.
class NoteGridRow : public QWidget {
public:
    // Both cards get stretch factor 1, so each takes half of the width left after the gap.
    NoteGridRow(const Theme &theme, QWidget *parent) : QWidget(parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(NotesScreen::kGap);
        left = new NoteCard(theme, this);
        right = new NoteCard(theme, this);
        // An odd last note keeps its half of the row.
        QSizePolicy keep = right->sizePolicy();
        // Without this, hiding the right card would let the left one spread over the whole row.
        keep.setRetainSizeWhenHidden(true);
        right->setSizePolicy(keep);
        row->addWidget(left, 1);
        row->addWidget(right, 1);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // Integer steps: at width 400 with a gap of 10, (400 - 10) / 2 is 195, and 195 / 2.2 is
        // 88.6, truncated to 88.
        return int((width - NotesScreen::kGap) / 2 / NotesScreen::kCardAspect);
    }
    // With a nominal width of 400 the hint is 400 by 88, until the layout gives the real width.
    QSize sizeHint() const override { return QSize(400, heightForWidth(400)); }

    NoteCard *left = nullptr;
    NoteCard *right = nullptr;
};

} // namespace

NotesScreen::NotesScreen(const ViewEnv &env, QWidget *parent) : QWidget(parent), _env(env)
{
    setObjectName(QStringLiteral("notesScreen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The factory builds a widget for a row kind; the binder receives a widget and a row index, so
    // all note data reaches the widgets through _bindRow.
    _page = new LazyListPage(
        env.theme,
        [this](int kind, QWidget *parent) -> QWidget * {
            if (kind == kGridRow)
                return new NoteGridRow(_env.theme, parent);
            if (kind == kListRow)
                return new NoteListRow(_env.theme, parent);
            return new NoteCard(_env.theme, parent);
        },
        [this](QWidget *widget, int row) { _bindRow(widget, row); }, this);
    // kTail adds 80 of empty space under the last row.
    _page->list()->setMargins(QMargins(kSideMargin, 0, kSideMargin, kTail));

    // The mode bar lives in the page's top bar; _rebuild hides it while there are no notes.
    _modeBar = new QWidget(_page);
    auto *bar = new QHBoxLayout(_modeBar);
    bar->setContentsMargins(kSideMargin, 4, kSideMargin - 4, 4);
    bar->setSpacing(0);
    // The stretch pushes both mode icons to the right end of the bar.
    bar->addStretch(1);
    _gridButton =
        new IconButton(QStringLiteral("grid_view_rounded"), QString(), env.theme, _modeBar);
    _listButton = new IconButton(QStringLiteral("list_rounded"), QString(), env.theme, _modeBar);
    connect(_gridButton, &QAbstractButton::clicked, this, [this] { setListMode(false); });
    connect(_listButton, &QAbstractButton::clicked, this, [this] { setListMode(true); });
    bar->addWidget(_gridButton);
    bar->addWidget(_listButton);
    _page->topBar()->addWidget(_modeBar);
    column->addWidget(_page);

    // A change of the note state only starts the timer, so a burst of changes leads to a single
    // rebuild.
    connect(&_env.context.notes, &NoteProvider::changed, this, &NotesScreen::_scheduleRebuild);
    _setTexts();
    _applyModeIcons();
    // The first rebuild shows whatever notes the state already holds, or the spinner or empty
    // state.
    _rebuild();
    // The zero-delay single shot starts loading once control is back in the event loop, after
    // construction; the task is not awaited here.
    QTimer::singleShot(0, this, [this] { fireAndForget(_env.context.notes.loadNotes()); });
}

NotesScreen::~NotesScreen() = default;

bool NotesScreen::_compact() const
{
    return getDeviceType(this) == DeviceType::compact;
}

NotesScreen::Layout NotesScreen::layoutMode() const
{
    // List mode wins over the window size; otherwise a compact window gets one column of cards and
    // a wider one the two-column grid.
    if (_listMode)
        return Layout::list;
    return _compact() ? Layout::cards : Layout::grid;
}

void NotesScreen::setListMode(bool listMode)
{
    // Choosing the current mode again returns early, so nothing is rebuilt.
    if (_listMode == listMode)
        return;
    _listMode = listMode;
    _applyModeIcons();
    _rebuild();
}

void NotesScreen::_applyModeIcons()
{
    for (IconButton *button : {_gridButton, _listButton}) {
        // The active mode's button gets the accent colour: in list mode only _listButton gives
        // true == true, and in grid mode only _gridButton gives false == false.
        const bool current = (button == _listButton) == _listMode;
        button->setStyleFunction([current](const Theme &theme) {
            IconButtonStyle s = IconButtonStyle::fromTheme(theme);
            s.color = current ? theme.colors().accent : theme.colors().textSecondary;
            return s;
        });
    }
}

void NotesScreen::_setTexts()
{
    const NotesTexts &texts = NotesTexts::of(uiLanguageOf(this));
    _gridButton->setToolTipText(texts.gridMode);
    _listButton->setToolTipText(texts.listMode);
}

void NotesScreen::_scheduleRebuild()
{
    _rebuildTimer.start();
}

void NotesScreen::_rebuild()
{
    // Stopping the timer means a direct call also cancels a rebuild already scheduled.
    _rebuildTimer.stop();
    // Stored so that resizeEvent rebuilds only when a resize crosses between compact and wider.
    _wasCompact = _compact();
    const NoteProvider &state = _env.context.notes;
    // The screen keeps its own list, and row indices in _bindRow, cardFor and listRowFor refer to
    // it until the next rebuild.
    _notes = state.notes();
    const Layout mode = layoutMode();
    QList<LazyRow> rows;
    if (mode == Layout::grid) {
        // Grid rows pair the notes: 5 notes give (5 + 1) / 2 = 3 rows keyed "a+b", "c+d" and "e",
        // the last note alone.
        rows.reserve((_notes.size() + 1) / 2);
        for (qsizetype i = 0; i < _notes.size(); i += 2) {
            QString key = _notes.at(i).id;
            if (i + 1 < _notes.size())
                key += QLatin1Char('+') + _notes.at(i + 1).id;
            rows.append(LazyRow{key, kGridRow});
        }
    } else {
        rows.reserve(_notes.size());
        for (const Note &note : std::as_const(_notes))
            rows.append(LazyRow{note.id, mode == Layout::list ? kListRow : kCardRow});
    }
    LazyList *list = _page->list();
    // List rows sit flush, each drawing its own divider; cards and grid rows get kGap between
    // them.
    list->setSpacing(mode == Layout::list ? 0 : kGap);
    list->setRows(std::move(rows));
    // Binds the rows again so that widgets already shown are filled from the new _notes.
    list->rebind();
    QColor grey = _env.theme.colors().textSecondary;
    // The empty-state icon uses the secondary text colour at half opacity.
    grey.setAlphaF(0.5);
    _page->setEmptyState(QStringLiteral("edit_note"), grey,
                         NotesTexts::of(uiLanguageOf(this)).noNotes);
    _modeBar->setVisible(!_notes.isEmpty());
    // With no notes, the spinner shows while the state is still loading and the empty message
    // after that.
    if (_notes.isEmpty())
        _page->setMode(state.isLoading() ? LazyListPage::Mode::spinner : LazyListPage::Mode::empty);
    else
        _page->setMode(LazyListPage::Mode::list);
}

// In the grid a row index covers notes row * 2 and row * 2 + 1; in the other layouts it is the
// note index itself.
void NotesScreen::_bindRow(QWidget *widget, int row)
{
    const UiLanguage language = uiLanguageOf(this);
    // The callbacks may run after the screen is gone; the guarded pointer then turns them into
    // no-ops.
    QPointer<NotesScreen> self(this);
    auto bindCard = [&](NoteCard *card, int index, bool expanded) {
        // An index past the end, such as the missing right half of an odd grid row, hides the
        // card.
        if (index >= _notes.size()) {
            card->hide();
            return;
        }
        // The note is copied into the callbacks, so each one acts on the note as it was when
        // bound.
        const Note note = _notes.at(index);
        card->setNote(
            note, expanded, language,
            [self, note] {
                if (self)
                    fireAndForget(self->_editNote(note));
            },
            [self, note] {
                if (self)
                    fireAndForget(self->_deleteNote(note));
            });
        card->show();
    };
    if (auto *grid = dynamic_cast<NoteGridRow *>(widget)) {
        bindCard(grid->left, row * 2, true);
        bindCard(grid->right, row * 2 + 1, true);
        // With 3 notes, row 1 binds note 2 on the left, and index 3 is out of range, so the right
        // card stays hidden while still holding half the width.
        grid->right->setVisible(row * 2 + 1 < _notes.size());
    } else if (auto *card = qobject_cast<NoteCard *>(widget)) {
        bindCard(card, row, false);
    } else if (auto *listRow = qobject_cast<NoteListRow *>(widget)) {
        if (row >= _notes.size())
            return;
        const Note note = _notes.at(row);
        listRow->setNote(note, row == _notes.size() - 1, language, [self, note] {
            if (self)
                fireAndForget(self->_deleteNote(note));
        });
        // A row widget can be bound again to another note; dropping its old connections to this
        // screen leaves one click handler, which reads listRow->note() at click time.
        listRow->disconnect(this);
        connect(listRow, &QAbstractButton::clicked, this,
                [this, listRow] { fireAndForget(_editNote(listRow->note())); });
    }
}

NoteCard *NotesScreen::cardFor(const QString &noteId) const
{
    for (int i = 0; i < _notes.size(); ++i) {
        if (_notes.at(i).id != noteId)
            continue;
        // In the grid, note index i sits in row i / 2, on the right when i is odd, so index 5 is
        // the right card of row 2.
        if (layoutMode() == Layout::grid) {
            auto *grid = dynamic_cast<NoteGridRow *>(_page->list()->widgetFor(i / 2));
            return grid ? (i % 2 ? grid->right : grid->left) : nullptr;
        }
        // In list mode the cast fails and the result is null.
        return qobject_cast<NoteCard *>(_page->list()->widgetFor(i));
    }
    return nullptr;
}

NoteListRow *NotesScreen::listRowFor(const QString &noteId) const
{
    for (int i = 0; i < _notes.size(); ++i) {
        if (_notes.at(i).id == noteId)
            return qobject_cast<NoteListRow *>(_page->list()->widgetFor(i));
    }
    return nullptr;
}

QString NotesScreen::_dialogContent(const Note &note)
{
    if (!note.subject.isEmpty())
        return note.subject;
    // The subject wins even over a longer text; 100 characters of text give the first 80 plus
    // "...", 83 in all.
    return note.text.size() > kMaxDialogChars
               ? note.text.left(kMaxDialogChars) + QStringLiteral("...")
               : note.text;
}

QCoro::Task<void> NotesScreen::_editNote(Note note)
{
    QPointer<NotesScreen> self(this);
    NoteSheetInitial initial{note.subject, note.text, note.color};
    const std::optional<NoteSheetResult> result =
        co_await AddNoteSheet::show(this, _env.theme, initial);
    // A closed sheet with no result changes nothing, and members are touched only while the screen
    // still exists.
    if (!self || !result)
        co_return;
    const auto color = result->constFind(QStringLiteral("color"));
    // newColor stays empty when the result has no colour key; otherwise it holds that value, even
    // an empty one.
    std::optional<QString> newColor;
    if (color != result->cend())
        newColor = *color;
    co_await _env.context.notes.updateNote(note.id, result->value(QStringLiteral("text")), newColor,
                                           result->value(QStringLiteral("subject")));
}

QCoro::Task<void> NotesScreen::_deleteNote(Note note)
{
    QPointer<NotesScreen> self(this);
    // The language and texts are read before the first wait, while the screen is sure to exist.
    const UiLanguage language = uiLanguageOf(this);
    const NotesTexts &texts = NotesTexts::of(language);
    ConfirmDialogTexts dialog{texts.deleteTitle, _dialogContent(note), texts.cancel,
                              texts.confirmDelete, true};
    const bool yes = co_await showConfirmDialog(this, _env.theme, dialog, language);
    if (!self || !yes)
        co_return;
    // The note is deleted only after a confirmation reaches a live screen; the list then follows
    // through the state's changed signal.
    co_await _env.context.notes.deleteNote(note.id);
}

void NotesScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only a crossing between compact and wider rebuilds, because that swaps the card column for
    // the grid.
    if (_compact() != _wasCompact)
        _scheduleRebuild();
}

void NotesScreen::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LocaleChange) {
        // The tooltips change at once; the rebuild updates the empty-state text and rebinds the
        // rows in the new language.
        _setTexts();
        _scheduleRebuild();
    }
    QWidget::changeEvent(event);
}

} // namespace karvo
