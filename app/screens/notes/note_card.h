#pragma once

#include "components/ui/ui_language.h"
#include "models/note.h"
#include "theme/tokens.h"

#include <QColor>
#include <QWidget>

#include <functional>

class QLabel;

namespace karvo {

class ClampedText;
class IconButton;
class KeyboardFocus;
class Theme;

struct NoteCardStyle {
    int padding = 14;
    int radius = radius::large;
    int lineGap = 6;
    int maxExpandedLines = 20;
    int maxLinesWithSubject = 3;
    int maxLinesWithoutSubject = 4;
    double subjectSize = 15;
    double textSize = 14;
    double dateSize = 11;
    QColor neutral;   // the background of a note without a palette colour
    QColor onPalette; // text on a palette colour
    QColor text;      // text on the neutral background
    QColor date;

    static NoteCardStyle fromTheme(const Theme &theme);
};

// One note as a card: its palette colour (or a neutral background), the subject in bold with
// a bin icon beside it, the text cut with an ellipsis (up to 20 lines in the grid's expanded
// cards, else 3 with a subject and 4 without), and the creation time. A double click, or
// Return while focused, opens the note.
class NoteCard : public QWidget {
    Q_OBJECT
public:
    NoteCard(const Theme &theme, QWidget *parent = nullptr);

    void setNote(const Note &note, bool expanded, UiLanguage language, std::function<void()> onEdit,
                 std::function<void()> onDelete);
    const Note &note() const { return _note; }
    bool isExpanded() const { return _expanded; }
    QColor background() const;
    QLabel *subjectLabel() const { return _subject; }
    ClampedText *textView() const { return _text; }
    QLabel *dateLabel() const { return _date; }
    IconButton *deleteButton() const { return _delete; }

    bool hasHeightForWidth() const override { return !_expanded; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _applyTheme();
    void _fitLines();

    const Theme &_theme;
    NoteCardStyle _style;
    Note _note;
    bool _expanded = false;
    std::function<void()> _onEdit;
    std::function<void()> _onDelete;
    QLabel *_subject = nullptr;
    IconButton *_delete = nullptr;
    ClampedText *_text = nullptr;
    QLabel *_date = nullptr;
    KeyboardFocus *_focus = nullptr;
};

} // namespace karvo
