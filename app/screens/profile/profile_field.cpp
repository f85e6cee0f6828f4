/*
 * A read-only card with a small secondary-coloured label above a larger value, painted as a
 * rounded rectangle in the theme's card background. Fonts and colours are set in _applyTheme, once
 * at construction and again on every changed signal from the theme.
 */
#include "screens/profile/profile_field.h"

#include "components/ui/section_card.h"
#include "theme/theme.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace karvo {

ProfileField::ProfileField(const Theme &theme, QWidget *parent)
    : QWidget(parent), _theme(theme), _label(new QLabel(this)), _value(new QLabel(this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 10, 16, 10);
    column->setSpacing(2);
    column->addWidget(_label);
    column->addWidget(_value);
    // Selectable so the value can be copied; word wrap lets a long value break across lines.
    _value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _value->setWordWrap(true);
    connect(&_theme, &Theme::changed, this, &ProfileField::_applyTheme);
    _applyTheme();
}

void ProfileField::set(const QString &label, const QString &value)
{
    _label->setText(label);
    _value->setText(value);
    // The accessible name and description mirror the label and value, so assistive tools announce
    // the card with both.
    setAccessibleName(label);
    setAccessibleDescription(value);
}

QString ProfileField::value() const
{
    return _value->text();
}

void ProfileField::_applyTheme()
{
    const ThemeColors &c = _theme.colors();
    _label->setFont(_theme.font(12));
    QPalette lp = _label->palette();
    lp.setColor(QPalette::WindowText, c.textSecondary);
    _label->setPalette(lp);
    _value->setFont(_theme.font(15, 500));
    QPalette vp = _value->palette();
    vp.setColor(QPalette::WindowText, c.text);
    _value->setPalette(vp);
    // update() repaints the background, which paintEvent reads from the theme on each paint.
    update();
}

void ProfileField::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius::card, radius::card);
    p.fillPath(path, SectionCardStyle::fromTheme(_theme).background);
}

} // namespace karvo
