#pragma once

#include <QColor>
#include <QStringView>

namespace karvo {

// Reads a colour text: an optional "#", then six hexadecimal digits (opaque) or eight (alpha
// first). Anything else gives an invalid colour.
QColor colorFromHexText(QStringView text);

} // namespace karvo
