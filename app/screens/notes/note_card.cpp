/*
 * Draws one note as a rounded card whose colour comes from the note palette, with the subject,
 * delete button, clamped text and creation time in a vertical layout. setNote stores the note and
 * its callbacks, refreshes the texts and accessible names, reapplies the theme colours and
 * recomputes the text's line limit. _applyTheme also runs on every theme change. Collapsed cards
 * report height-for-width. Expanded cards get their height from outside, and resizeEvent refits
 * the lines to that height.
 */
#include "screens/notes/note_card.h"

#include "components/ui/accessible_text.h"
#include "components/ui/clamped_text.h"
#include "components/ui/icon.h"
#include "components/ui/keyboard_focus.h"
#include "screens/notes/note_list_row.h"
#include "screens/notes/notes_texts.h"
#include "theme/theme.h"
#include "utils/note_palette.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace karvo {

NoteCardStyle NoteCardStyle::fromTheme(const Theme &theme)
{
    // Only the colours come from the theme; the sizes keep their struct defaults.
    const ThemeColors &c = theme.colors();
    NoteCardStyle s;
    s.neutral = c.neutralFill;
    s.onPalette = c.onPastel;
    s.text = c.text;
    s.date = c.textSecondary;
    return s;
}

NoteCard::NoteCard(const Theme &theme, QWidget *parent)
    : QWidget(parent), _theme(theme), _style(NoteCardStyle::fromTheme(theme))
{
    setFocusPolicy(Qt::StrongFocus);
    _focus = new KeyboardFocus(this, theme);
    auto *column = new QVBoxLayout(this);
    // Left and bottom get the full padding, while top and right, next to the delete button, get
    // half of it.
    column->setContentsMargins(_style.padding, _style.padding / 2, _style.padding / 2,
                               _style.padding);
    column->setSpacing(_style.lineGap);
    auto *top = new QHBoxLayout;
    top->setSpacing(4);
    _subject = new QLabel(this);
    _subject->setTextFormat(Qt::PlainText);
    // The Ignored horizontal policy lets a long subject shrink instead of widening the card.
    _subject->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    top->addWidget(_subject, 1);
    _delete = new IconButton(QStringLiteral("delete_outline"), QString(), theme, this);
    _delete->setStyleFunction([](const Theme &t) {
        IconButtonStyle s = IconButtonStyle::fromTheme(t);
        s.iconSize = 18;
        s.padding = 4;
        return s;
    });
    // The click goes through _onDelete, which setNote assigns; until then the click does nothing.
    connect(_delete, &QAbstractButton::clicked, this, [this] {
        if (_onDelete)
            _onDelete();
    });
    top->addWidget(_delete, 0, Qt::AlignTop);
    column->addLayout(top);
    _text = new ClampedText(this);
    column->addWidget(_text);
    column->addStretch(1);
    _date = new QLabel(this);
    column->addWidget(_date);
    _applyTheme();
    connect(&theme, &Theme::changed, this, &NoteCard::_applyTheme);
}

QColor NoteCard::background() const
{
    // A colour outside the palette is treated like no colour and falls back to the neutral
    // background. _applyTheme and NoteListRow::hasStripe apply the same test.
    if (_note.color && NotePalette::contains(*_note.color))
        return NotePalette::background(*_note.color);
    return _style.neutral;
}

void NoteCard::setNote(const Note &note, bool expanded, UiLanguage language,
                       std::function<void()> onEdit, std::function<void()> onDelete)
{
    _note = note;
    _expanded = expanded;
    _onEdit = std::move(onEdit);
    _onDelete = std::move(onDelete);
    _subject->setText(note.subject);
    _text->setText(note.text);
    _date->setText(
        localeOf(language).toString(note.createdAt.toLocalTime(), QStringLiteral("d MMM, HH:mm")));
    // Each bin names its note: a screen reader lists many of them side by side.
    const QString deleteName =
        NotesTexts::of(language).deleteNote.arg(NoteListRow::_label(note).simplified());
    // Comparing first avoids resetting the tooltip when the same note is bound again.
    if (_delete->toolTip() != deleteName)
        _delete->setToolTipText(deleteName);
    // A note without a subject is named by the first 80 characters of its text.
    const QString name = note.subject.isEmpty() ? note.text.left(80) : note.subject;
    if (accessibleName() != name)
        setAccessibleName(name);
    // Text colours depend on whether the new note is on a palette colour, so they are redone here
    // and not only on theme change.
    _applyTheme();
    _fitLines();
    updateGeometry();
}

void NoteCard::_applyTheme()
{
    _style = NoteCardStyle::fromTheme(_theme);
    const bool onPalette = _note.color && NotePalette::contains(*_note.color);
    // On a palette colour, all text uses onPalette, and the date and bin icon use it at 60% alpha.
    const QColor text = onPalette ? _style.onPalette : _style.text;
    _subject->setFont(_theme.font(_style.subjectSize, 700));
    QPalette sp = _subject->palette();
    sp.setColor(QPalette::WindowText, text);
    _subject->setPalette(sp);
    _text->setTextFont(_theme.font(_style.textSize));
    _text->setColor(text);
    _date->setFont(_theme.font(_style.dateSize));
    QPalette dp = _date->palette();
    QColor date = onPalette ? _style.onPalette : _style.date;
    if (onPalette)
        date.setAlphaF(0.6);
    dp.setColor(QPalette::WindowText, date);
    _date->setPalette(dp);
    // The lambda captures this and reads _style each time it runs, so later style refreshes reach
    // the button.
    _delete->setStyleFunction([onPalette, this](const Theme &t) {
        IconButtonStyle s = IconButtonStyle::fromTheme(t);
        s.iconSize = 18;
        s.padding = 4;
        if (onPalette) {
            s.color = _style.onPalette;
            s.color.setAlphaF(0.6);
        }
        return s;
    });
    update();
}

void NoteCard::_fitLines()
{
    if (!_expanded) {
        // Collapsed cards take a fixed limit: by default 3 lines with a subject and 4 without.
        _text->setMaxLines(_note.subject.isEmpty() ? _style.maxLinesWithoutSubject
                                                   : _style.maxLinesWithSubject);
        return;
    }
    // The grid fixes the card's height: the text takes what the other lines leave.
    const QMargins m = layout()->contentsMargins();
    // Example: a height of 300, margins 7 and 14, a button of 26, a date of 14 and two gaps of 6
    // give rest = 227. With 20-pixel lines that is 11 lines. The result is clamped to 1..20, and
    // max(1, line) avoids a division by zero.
    const int rest = height() - m.top() - m.bottom() - _delete->sizeHint().height() -
                     _date->sizeHint().height() - 2 * _style.lineGap;
    const int line = QFontMetrics(_theme.font(_style.textSize)).lineSpacing();
    _text->setMaxLines(std::clamp(rest / std::max(1, line), 1, _style.maxExpandedLines));
}

int NoteCard::heightForWidth(int width) const
{
    const QMargins m = layout()->contentsMargins();
    const int inner = width - m.left() - m.right();
    // The sum mirrors the layout: the top row (taken as the delete button's height), a gap, the
    // text at the inner width, a gap, then the date.
    return m.top() + m.bottom() + _delete->sizeHint().height() + _style.lineGap +
           _text->heightForWidth(inner) + _style.lineGap + _date->sizeHint().height();
}

void NoteCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (_expanded)
        _fitLines();
}

void NoteCard::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (_onEdit)
        _onEdit();
    QWidget::mouseDoubleClickEvent(event);
}

void NoteCard::keyPressEvent(QKeyEvent *event)
{
    // Return or Enter opens the note only when an edit callback is set; otherwise the key goes to
    // the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && _onEdit) {
        _onEdit();
        return;
    }
    QWidget::keyPressEvent(event);
}

void NoteCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(background());
    const qreal inset = _focus->inset();
    // The fill is inset by the focus helper's amount, while the ring is painted on the full rect.
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    p.drawRoundedRect(box, _style.radius, _style.radius);
    _focus->paintRing(p, rect(), _style.radius);
}

} // namespace karvo
