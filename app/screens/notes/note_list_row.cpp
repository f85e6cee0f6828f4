/*
 * Draws one note as a compact button row: a colour stripe for palette notes, the elided label, a
 * delete button at the right, and a divider below every row except the last. setNote stores the
 * note and the delete callback and sets the label text. The accessible name and the delete tooltip
 * follow from that text. resizeEvent places the button, and labelRect reads the button's geometry,
 * so the label's box depends on that placement.
 */
#include "screens/notes/note_list_row.h"

#include "components/ui/accessible_text.h"
#include "components/ui/icon.h"
#include "components/ui/keyboard_focus.h"
#include "screens/notes/notes_texts.h"
#include "theme/theme.h"
#include "utils/note_palette.h"

#include <QPainter>

namespace karvo {

NoteListRowStyle NoteListRowStyle::fromTheme(const Theme &theme)
{
    NoteListRowStyle s;
    s.text = theme.colors().text;
    s.divider = theme.colors().divider;
    s.dark = theme.colors().isDark;
    return s;
}

NoteListRow::NoteListRow(const Theme &theme, QWidget *parent)
    : QAbstractButton(parent), _theme(theme), _style(NoteListRowStyle::fromTheme(theme))
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    _focus = new KeyboardFocus(this, theme);
    _delete = new IconButton(QStringLiteral("delete_outline"), QString(), theme, this);
    connect(_delete, &QAbstractButton::clicked, this, [this] {
        if (_onDelete)
            _onDelete();
    });
    // A theme change refreshes only the style and repaints, since the texts do not depend on the
    // theme.
    connect(&theme, &Theme::changed, this, [this] {
        _style = NoteListRowStyle::fromTheme(_theme);
        update();
    });
}

// NoteCard uses this too for its delete tooltip, so both name a note the same way. A text longer
// than maxLabelChars is cut to that many characters plus "...". An empty subject with an empty
// text gives an empty label.
QString NoteListRow::_label(const Note &note)
{
    if (!note.subject.isEmpty())
        return note.subject;
    const int kMax = NoteListRowStyle().maxLabelChars;
    return note.text.size() > kMax ? note.text.left(kMax) + QStringLiteral("...") : note.text;
}

bool NoteListRow::hasStripe() const
{
    return _note.color && NotePalette::contains(*_note.color);
}

void NoteListRow::setNote(const Note &note, bool lastRow, UiLanguage language,
                          std::function<void()> onDelete)
{
    _note = note;
    _lastRow = lastRow;
    _onDelete = std::move(onDelete);
    setText(_label(note));
    if (accessibleName() != text())
        setAccessibleName(text());
    const QString deleteName = NotesTexts::of(language).deleteNote.arg(text().simplified());
    if (_delete->toolTip() != deleteName)
        _delete->setToolTipText(deleteName);
    update();
}

QSize NoteListRow::sizeHint() const
{
    // The height is the larger of the style height and two label lines plus 12.
    return QSize(200, std::max(_style.height, _theme.textSize(_style.labelSize) * 2 + 12));
}

void NoteListRow::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    const QSize s = _delete->sizeHint();
    // The button is centred vertically, half the side padding in from the right edge.
    _delete->setGeometry(width() - s.width() - _style.sidePadding / 2, (height() - s.height()) / 2,
                         s.width(), s.height());
}

QColor NoteListRow::stripeColor() const
{
    if (!hasStripe())
        return {};
    const QColor pastel = NotePalette::background(*_note.color);
    // Dark themes use the pastel as it is. Light themes keep its hue but take the style's
    // saturation and lightness.
    if (_style.dark)
        return pastel;
    return QColor::fromHslF(pastel.hslHueF(), _style.stripeSaturation, _style.stripeLightness);
}

QRect NoteListRow::labelRect() const
{
    // The label starts after padding, stripe and gap even when no stripe is drawn, so labels line
    // up across rows.
    const int x = _style.sidePadding + _style.stripeWidth + _style.stripeGap;
    const int right = _delete->geometry().left() - 8;
    // max(0, …) keeps the width from going negative in narrow rows.
    return QRect(x, 0, std::max(0, right - x), height());
}

void NoteListRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (hasStripe()) {
        p.setPen(Qt::NoPen);
        p.setBrush(stripeColor());
        p.drawRoundedRect(QRectF(_style.sidePadding, (height() - _style.stripeHeight) / 2.0,
                                 _style.stripeWidth, _style.stripeHeight),
                          _style.stripeRadius, _style.stripeRadius);
    }
    const QFont font = _theme.font(_style.labelSize);
    p.setFont(font);
    p.setPen(_style.text);
    const QRect box = labelRect();
    p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(font).elidedText(text().simplified(), Qt::ElideRight, box.width()));
    if (!_lastRow) {
        p.setPen(QPen(_style.divider, 1));
        // The half-pixel offset centres the 1-pixel line on the bottom pixel row.
        p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
    }
    _focus->paintRing(p, rect(), radius::small);
}

} // namespace karvo
