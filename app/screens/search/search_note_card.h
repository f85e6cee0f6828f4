#pragma once

#include "components/ui/rounded_panel.h"
#include "components/ui/ui_language.h"
#include "models/note.h"
#include "theme/tokens.h"

#include <QColor>
#include <QWidget>

class QLabel;

namespace karvo {

class ClampedText;
class Icon;
class Theme;

struct SearchNoteCardStyle {
    int padding = 14;
    int radius = radius::large;
    int iconSize = 14;
    int iconGap = 6;
    int lineGap = 6;
    int maxLines = 3;
    double labelSize = 11;
    double textSize = 14;
    double dateSize = 11;
    QColor background;
    QColor label;
    QColor text;
    QColor date;

    static SearchNoteCardStyle fromTheme(const Theme &theme);
};

// A note among the search results: the "Note" label, the text on at most three lines and the
// creation time, on the neutral background (a note's own colour is not used here).
class SearchNoteCard : public RoundedPanel {
    Q_OBJECT
public:
    SearchNoteCard(const Theme &theme, QWidget *parent = nullptr);

    void setNote(const Note &note, UiLanguage language);
    const Note &note() const { return _note; }
    ClampedText *textView() const { return _text; }
    QLabel *dateLabel() const { return _date; }
    QLabel *label() const { return _label; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    void _applyTheme();

    const Theme &_theme;
    SearchNoteCardStyle _style;
    Note _note;
    Icon *_icon = nullptr;
    QLabel *_label = nullptr;
    ClampedText *_text = nullptr;
    QLabel *_date = nullptr;
};

} // namespace karvo
