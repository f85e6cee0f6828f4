#pragma once

#include "theme/tokens.h"

namespace karvo {

// Sizes of the task sheets, in logical pixels; font sizes are nominal (scaled by the theme).
// Colours come from the theme.
struct TaskSheetStyle {
    // Frame.
    int marginH = 24;
    int marginTop = 20;
    int headerBottom = 8;
    int marginBottom = 24;
    double headerSize = 18;
    int closeIconSize = 20;

    // Field labels and the gaps between sections.
    double labelSize = 12;
    int labelWeight = 600;
    int labelGap = 6;     // label to its field
    int chipLabelGap = 8; // label to a row of chips
    int sectionGap = 16;
    int smallGap = 12;
    int checklistGap = 8; // checklist toggle to the editor, repeat toggle to its chips
    int actionsGap = 20;

    // Inputs on a rounded panel.
    int inputRadius = radius::medium;
    int inputHeight = 48;
    int inputPadding = 14;
    int descriptionPaddingV = 12;
    int descriptionMinLines = 3;
    double inputTextSize = 15;
    double inputHintSize = 14;
    qreal focusBorderWidth = 1.5;

    // Checklist editor.
    int checklistPadding = 10;
    int checklistIconSize = 20; // the toggle's icon, the ticks and the add icon
    int removeIconSize = 16;
    int arrowIconSize = 18;
    int itemSpacing = 6;
    double itemTextSize = 14;
    double newItemHintSize = 13;

    // Toggles.
    int toggleSpacing = 8;
    int flagIconSize = 22; // important and repeat
    double toggleTextSize = 14;
    int toggleWeight = 500;

    // Chips.
    int chipSpacing = 8;

    // Date and time buttons.
    int pickerIconSize = 16;
    double pickerTextSize = 15;
    int timeDashGap = 10;

    // Buttons at the bottom.
    int buttonHeight = 48;
    int buttonRadius = radius::card;
    int buttonGap = 10;
};

inline constexpr TaskSheetStyle kTaskSheetStyle;

} // namespace karvo
