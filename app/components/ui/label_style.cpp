/*
 * Colours a label through both the WindowText and Text roles, and fixes its foreground role so
 * that no parent can change which role is used.
 */
#include "components/ui/label_style.h"

#include <QLabel>

namespace karvo {

void setLabelColor(QLabel *label, const QColor &color)
{
    label->setForegroundRole(QPalette::WindowText);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    label->setPalette(p);
}

void setLabelStyle(QLabel *label, const QFont &font, const QColor &color)
{
    label->setFont(font);
    setLabelColor(label, color);
}

} // namespace karvo
