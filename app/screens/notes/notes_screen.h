#pragma once

#include "components/ui/next_turn_timer.h"
#include "components/ui/ui_language.h"
#include "models/note.h"
#include "shell/routes.h"

#include <QList>
#include <QWidget>
#include <QCoroTask>

namespace karvo {

class IconButton;
class LazyListPage;
class NoteCard;
class NoteListRow;

// The user's notes as cards (a column on a compact window, a two-column grid otherwise) or
// as a compact list. A note opens in the note sheet; deleting one asks first. Loads the notes
// once its first frame is shown and follows the note state.
class NotesScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSideMargin = 16;
    static constexpr int kGap = 10;
    static constexpr double kCardAspect = 2.2; // width : height in the grid
    static constexpr int kTail = 80;
    static constexpr int kMaxDialogChars = 80;

    enum class Layout { cards, grid, list };

    NotesScreen(const ViewEnv &env, QWidget *parent = nullptr);
    ~NotesScreen() override;

    LazyListPage *page() const { return _page; }
    IconButton *gridButton() const { return _gridButton; }
    IconButton *listButton() const { return _listButton; }
    bool isListMode() const { return _listMode; }
    Layout layoutMode() const;
    const QList<Note> &notes() const { return _notes; }
    // The card or list row that shows a note now (in view), or null.
    NoteCard *cardFor(const QString &noteId) const;
    NoteListRow *listRowFor(const QString &noteId) const;

    void setListMode(bool listMode);

    // The delete dialog's content: the subject, or the text cut to 80 characters and "...".
    static QString _dialogContent(const Note &note);

    QCoro::Task<void> _editNote(Note note);
    QCoro::Task<void> _deleteNote(Note note);

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _rebuild();
    void _scheduleRebuild();
    void _setTexts();
    void _applyModeIcons();
    void _bindRow(QWidget *widget, int row);
    bool _compact() const;

    ViewEnv _env;
    bool _listMode = false;
    bool _wasCompact = true;
    QList<Note> _notes;
    LazyListPage *_page = nullptr;
    QWidget *_modeBar = nullptr;
    IconButton *_gridButton = nullptr;
    IconButton *_listButton = nullptr;
    // Changes that come together rebuild once, on the next turn.
    NextTurnTimer _rebuildTimer{this, &NotesScreen::_rebuild};
};

} // namespace karvo
