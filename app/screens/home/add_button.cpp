/*
 * Paints a round accent button with a plus and replaces Qt's tooltip with its own delayed one.
 * Hovering starts a single-shot timer, and if the mouse is still over the button when it fires,
 * the text appears 8 px above the top-left corner. Leaving stops the timer and hides any tip.
 * Theme changes only trigger a repaint, because colours are read while painting.
 */
#include "screens/home/add_button.h"

#include "components/ui/accessible_text.h"
#include "components/ui/keyboard_focus.h"
#include "components/ui/material_icons.h"
#include "theme/theme.h"

#include <QEnterEvent>
#include <QPainter>
#include <QToolTip>

namespace karvo {

AddButton::AddButton(const Theme &theme, QWidget *parent)
    : QAbstractButton(parent), _theme(theme), _focus(new KeyboardFocus(this, theme))
{
    setObjectName(QStringLiteral("addButton"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(kDiameter, kDiameter);
    _toolTipTimer.setSingleShot(true);
    _toolTipTimer.setInterval(kToolTipDelayMs);
    connect(&_toolTipTimer, &QTimer::timeout, this, [this] {
        if (underMouse())
            QToolTip::showText(mapToGlobal(QPoint(0, -8)), _toolTip, this);
    });
    connect(&theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

void AddButton::setToolTipText(const QString &name, const QString &note)
{
    // With no note, the tooltip is just the name; otherwise the name and note appear on two lines.
    _toolTip = note.isEmpty() ? name : name + QLatin1Char('\n') + note;
    setAccessibleNameIfChanged(this, name);
    setAccessibleDescriptionIfChanged(this, note);
}

bool AddButton::event(QEvent *event)
{
    // The tooltip has its own delay; Qt's would show it at the platform's.
    if (event->type() == QEvent::ToolTip)
        return true;
    return QAbstractButton::event(event);
}

void AddButton::enterEvent(QEnterEvent *event)
{
    _toolTipTimer.start();
    QAbstractButton::enterEvent(event);
}

void AddButton::leaveEvent(QEvent *event)
{
    _toolTipTimer.stop();
    QToolTip::hideText();
    QAbstractButton::leaveEvent(event);
}

void AddButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The circle is shrunk by the focus inset so the ring, drawn round the whole widget, has room
    // outside it. When pressed, `darker(115)` divides the fill's brightness by 1.15.
    const qreal inset = _focus->inset();
    const QRectF circle = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    p.setPen(Qt::NoPen);
    QColor fill = _theme.colors().accent;
    if (isDown())
        fill = fill.darker(kPressedDarker);
    p.setBrush(fill);
    p.drawEllipse(circle);
    _focus->paintRing(p, QRectF(rect()), width() / 2.0);
    MaterialIcons::paint(p, circle, QStringLiteral("add"), _theme.colors().onAccent, kIconSize);
}

} // namespace karvo
