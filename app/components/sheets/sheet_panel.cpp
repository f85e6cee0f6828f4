/*
 * Paints a rounded panel in the theme's neutral fill, plus an accent outline while any watched
 * input has focus. watchFocus makes this panel the event filter of each input; their focus and
 * hide events run _updateFocus, which recomputes the flag and repaints only when it changes.
 */
#include "components/sheets/sheet_panel.h"

#include "components/sheets/task_sheet_style.h"
#include "theme/theme.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace karvo {

SheetPanel::SheetPanel(int radius, const Theme &theme, QWidget *parent)
    : QWidget(parent), _theme(theme), _radius(radius)
{
    setAttribute(Qt::WA_TranslucentBackground);
    connect(&theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

void SheetPanel::watchFocus(QWidget *input)
{
    _watched.append(input);
    input->installEventFilter(this);
}

bool SheetPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Hiding a watched input also triggers a re-check, so the outline can drop when that input
    // goes away.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut ||
        event->type() == QEvent::Hide)
        _updateFocus();
    return QWidget::eventFilter(watched, event);
}

void SheetPanel::_updateFocus()
{
    bool focused = false;
    // A QPointer turns null once its input is deleted; such entries count as unfocused and stay in
    // the list.
    for (const QPointer<QWidget> &w : std::as_const(_watched))
        focused = focused || (w && w->hasFocus());
    if (focused != _focused) {
        _focused = focused;
        update();
    }
}

void SheetPanel::paintEvent(QPaintEvent *)
{
    const ThemeColors &c = _theme.colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), _radius, _radius);
    p.fillPath(path, c.neutralFill);
    if (_focused) {
        // Insetting by half the pen width keeps the whole stroke inside the widget: with a width
        // of 2 the rect shrinks by 1 on each side and the corner radius by 1, so the outline
        // follows the fill's curve.
        const qreal half = kTaskSheetStyle.focusBorderWidth / 2;
        p.setPen(QPen(c.accent, kTaskSheetStyle.focusBorderWidth));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), _radius - half,
                          _radius - half);
    }
}

} // namespace karvo
