#pragma once

#include "components/ui/ui_language.h"
#include "models/note.h"

#include <QAbstractButton>
#include <QColor>

#include <functional>

namespace karvo {

class IconButton;
class KeyboardFocus;
class Theme;

struct NoteListRowStyle {
    int height = 48;
    int sidePadding = 12;
    int stripeWidth = 4;
    int stripeHeight = 20;
    int stripeRadius = 2;
    int stripeGap = 12;
    int maxLabelChars = 60;
    double labelSize = 14;
    // The stripe on a light background: the note's hue at this saturation and lightness (the
    // pastel itself hardly shows there).
    qreal stripeSaturation = 0.55;
    qreal stripeLightness = 0.40;
    bool dark = false;
    QColor text;
    QColor divider;

    static NoteListRowStyle fromTheme(const Theme &theme);
};

// One note in the notes' list mode: a colour stripe for a note with a palette colour (its
// place kept empty in rows without one, so that labels line up), the subject (or the start
// of the text) on one line, and a bin icon. A click opens the note;
// a thin line separates it from the next row.
class NoteListRow : public QAbstractButton {
    Q_OBJECT
public:
    NoteListRow(const Theme &theme, QWidget *parent = nullptr);

    void setNote(const Note &note, bool lastRow, UiLanguage language,
                 std::function<void()> onDelete);
    const Note &note() const { return _note; }
    IconButton *deleteButton() const { return _delete; }
    // The subject, or the text cut to its first 60 characters followed by "..." when longer.
    static QString _label(const Note &note);
    bool hasStripe() const;
    // The colour the stripe is drawn in.
    QColor stripeColor() const;
    const NoteListRowStyle &rowStyle() const { return _style; }
    // Where the label is drawn: at the same x in every row, striped or not.
    QRect labelRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    const Theme &_theme;
    NoteListRowStyle _style;
    Note _note;
    bool _lastRow = false;
    std::function<void()> _onDelete;
    IconButton *_delete = nullptr;
    KeyboardFocus *_focus = nullptr;
};

} // namespace karvo
