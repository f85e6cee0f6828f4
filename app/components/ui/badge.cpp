/*
 * Implements two themed decorations: a pill-shaped Badge that shows a count or short text, and a
 * Divider line. Each takes its style from the theme or from a caller's style function and
 * recomputes it on every theme change. A Badge sizes itself to its text: both setText and
 * restyling update the size hint and call adjustSize, so the pill grows or shrinks with its
 * content.
 */
#include "components/ui/badge.h"

#include "components/ui/accessible_text.h"
#include "theme/theme.h"

#include <QPainter>

namespace karvo {

BadgeStyle BadgeStyle::fromTheme(const Theme &theme)
{
    BadgeStyle s;
    s.background = theme.colors().danger;
    s.foreground = theme.colors().onAccent;
    return s;
}

BadgeStyle BadgeStyle::accent(const Theme &theme)
{
    BadgeStyle s = fromTheme(theme);
    s.background = theme.colors().accent;
    return s;
}

Badge::Badge(const Theme &theme, QWidget *parent) : QWidget(parent), _theme(theme)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&theme, &Theme::changed, this, &Badge::_applyTheme);
    _applyTheme();
}

QString Badge::countText(int count, int cap)
{
    // For example, count 120 or 100 with cap 100 gives "99+", and 99 gives "99". A cap of 0 or
    // less never caps, and negative counts are printed as they are.
    if (cap > 0 && count >= cap)
        return QString::number(cap - 1) + QLatin1Char('+');
    return QString::number(count);
}

void Badge::setCount(int count, int cap)
{
    setText(countText(count, cap));
}

void Badge::setText(const QString &text)
{
    // An unchanged text returns early, so no relayout or resize takes place.
    if (text == _text)
        return;
    _text = text;
    setAccessibleNameIfChanged(this, text);
    updateGeometry();
    // adjustSize resizes the badge to its new hint directly, rather than leaving that to a parent
    // layout.
    adjustSize();
    update();
}

void Badge::setStyleFunction(std::function<BadgeStyle(const Theme &)> fn)
{
    _styleFn = std::move(fn);
    _applyTheme();
}

void Badge::_applyTheme()
{
    _style = _styleFn ? _styleFn(_theme) : BadgeStyle::fromTheme(_theme);
    updateGeometry();
    adjustSize();
    update();
}

QSize Badge::sizeHint() const
{
    const QFontMetrics fm(_theme.font(_style.fontSize, _style.fontWeight));
    // The width never drops below minWidth; with the defaults (18 × 18) a single digit makes a
    // circle.
    return {std::max(_style.minWidth, fm.horizontalAdvance(_text) + 2 * _style.horizontalPadding),
            _style.height};
}

void Badge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_style.background);
    // A radius of half the height gives the pill semicircular ends.
    const qreal r = height() / 2.0;
    p.drawRoundedRect(QRectF(rect()), r, r);
    p.setFont(_theme.font(_style.fontSize, _style.fontWeight));
    p.setPen(_style.foreground);
    p.drawText(rect(), Qt::AlignCenter, _text);
}

DividerStyle DividerStyle::fromTheme(const Theme &theme)
{
    DividerStyle s;
    s.color = theme.colors().divider;
    return s;
}

Divider::Divider(const Theme &theme, QWidget *parent) : QWidget(parent), _theme(theme)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&theme, &Theme::changed, this, &Divider::_applyTheme);
    _applyTheme();
}

void Divider::setStyleFunction(std::function<DividerStyle(const Theme &)> fn)
{
    _styleFn = std::move(fn);
    _applyTheme();
}

void Divider::_applyTheme()
{
    _style = _styleFn ? _styleFn(_theme) : DividerStyle::fromTheme(_theme);
    // Only the thickness is fixed; the width expands with the layout.
    setFixedHeight(_style.thickness);
    update();
}

void Divider::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The inset shortens the line by the same amount at each end.
    p.fillRect(rect().adjusted(_style.inset, 0, -_style.inset, 0), _style.color);
}

} // namespace karvo
