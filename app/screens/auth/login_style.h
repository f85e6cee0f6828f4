#pragma once

#include "components/ui/label_style.h"
#include "theme/tokens.h"

#include <Qt>

class QLabel;
class QWidget;

namespace karvo {

class Theme;

// Sizes of the login screen, in logical pixels; font sizes are nominal (scaled by the theme).
// Colours come from the theme.
struct LoginStyle {
    int logoSize = 100;
    int logoRadius = radius::sheet;
    int columnSpacing = 12;
    int pageMarginV = 40;
    int primaryButtonHeight = 52;
    int submitHeight = 48;
    int resetHeight = 44;
    int fieldSpacing = 14;
    int recoveryPadding = 16;
    int recoveryRadius = radius::large;
    int busyDiameter = 20;
    int envelopeSize = 64;
    int scrollBarWidth = 10;
    double titleSize = 28;
    double subtitleSize = 15;
    double noteSize = 12;
    double linkSize = 11;
    double errorSize = 13;
    double recoveryTextSize = 13;
    double verifyTitleSize = 24;
    double verifyTextSize = 14;
};

inline constexpr LoginStyle kLoginStyle;

// A word-wrapped plain-text label.
QLabel *makeLoginLabel(QWidget *parent, Qt::Alignment alignment = Qt::AlignCenter);
// The red line under a page that shows the mapped error text.
QLabel *makeErrorLine(QWidget *parent);
void styleErrorLine(QLabel *line, const Theme &theme);

} // namespace karvo
