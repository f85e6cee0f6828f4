#pragma once

#include <QColor>
#include <QFont>

class QLabel;

namespace karvo {

// Gives a label its text colour. The label draws with that colour wherever it sits (inside
// a button a label would otherwise take the button's text role), selectable text included.
void setLabelColor(QLabel *label, const QColor &color);
// Gives a label its font and text colour.
void setLabelStyle(QLabel *label, const QFont &font, const QColor &color);

} // namespace karvo
