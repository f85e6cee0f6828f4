/*
 * Shows one note in the search results as a rounded card: an icon and label row, the note text
 * clamped to a few lines, and the local creation time. The style holds fixed sizes and colours
 * from the theme, and it is rebuilt on each Theme::changed. setNote fills the widgets, and
 * heightForWidth adds up the same rows the column stacks, so a list can size the card for a given
 * width.
 */
#include "screens/search/search_note_card.h"

#include "components/ui/label_style.h"
#include "components/ui/accessible_text.h"
#include "components/ui/clamped_text.h"
#include "components/ui/icon.h"
#include "screens/search/search_texts.h"
#include "theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace karvo {

SearchNoteCardStyle SearchNoteCardStyle::fromTheme(const Theme &theme)
{
    const ThemeColors &c = theme.colors();
    SearchNoteCardStyle s;
    s.background = c.neutralFill;
    s.label = c.textSecondary;
    s.text = c.text;
    s.date = c.textSecondary;
    return s;
}

SearchNoteCard::SearchNoteCard(const Theme &theme, QWidget *parent)
    : RoundedPanel(parent), _theme(theme), _style(SearchNoteCardStyle::fromTheme(theme))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(_style.padding, _style.padding, _style.padding, _style.padding);
    column->setSpacing(_style.lineGap);
    auto *top = new QHBoxLayout;
    top->setSpacing(_style.iconGap);
    _icon = new Icon(QStringLiteral("edit_note"), _style.iconSize, theme, this);
    top->addWidget(_icon);
    _label = new QLabel(this);
    top->addWidget(_label);
    top->addStretch(1);
    column->addLayout(top);
    _text = new ClampedText(this);
    _text->setMaxLines(_style.maxLines);
    column->addWidget(_text);
    _date = new QLabel(this);
    column->addWidget(_date);
    // The card takes focus from the Tab key only, not from a click.
    setFocusPolicy(Qt::TabFocus);
    _applyTheme();
    connect(&theme, &Theme::changed, this, &SearchNoteCard::_applyTheme);
}

void SearchNoteCard::setNote(const Note &note, UiLanguage language)
{
    _note = note;
    _label->setText(SearchTexts::of(language).note);
    _text->setText(note.text);
    _date->setText(
        localeOf(language).toString(note.createdAt.toLocalTime(), QStringLiteral("d MMM, HH:mm")));
    // The accessible name includes at most the first 80 characters of the note.
    setAccessibleNameIfChanged(this, _label->text() + QStringLiteral(": ") + note.text.left(80));
    updateGeometry();
}

int SearchNoteCard::heightForWidth(int width) const
{
    // For example, width 300 with padding 14 leaves 272 for the text, and that width decides how
    // many of its at most three lines it takes; the top row is counted by the label's height
    // alone.
    const int inner = width - 2 * _style.padding;
    return 2 * _style.padding + _label->sizeHint().height() + _style.lineGap +
           _text->heightForWidth(inner) + _style.lineGap + _date->sizeHint().height();
}

void SearchNoteCard::_applyTheme()
{
    // Rebuilt so the new colours take effect; the sizes are the struct's defaults each time.
    _style = SearchNoteCardStyle::fromTheme(_theme);
    _icon->setColor(_style.label);
    setLabelStyle(_label, _theme.font(_style.labelSize, 500), _style.label);
    _text->setTextFont(_theme.font(_style.textSize));
    _text->setColor(_style.text);
    setLabelStyle(_date, _theme.font(_style.dateSize), _style.date);
    setFill(_style.background);
    setRadius(_style.radius);
    updateGeometry();
}

} // namespace karvo
