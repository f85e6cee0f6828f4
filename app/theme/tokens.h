#pragma once

#include <QColor>

// The design's tokens: the fixed colours, the spacings and the corner radii, each named
// once. Style structs refer to these; the roles of a theme (`ThemeColors`, theme.h) are
// built from the swatches.

namespace karvo {

// Colours that are the same in both themes. The roles of a theme and the few views
// that show a fixed colour (a brand, a chart series, a preset) take them from here.
namespace swatch {
inline constexpr QColor white{0xFF, 0xFF, 0xFF};
inline constexpr QColor black{0x00, 0x00, 0x00};
inline constexpr QColor ink{0x1C, 0x2A, 0x2E};  // the light theme's text
inline constexpr QColor teal{0x0F, 0x5C, 0x57}; // the light theme's accent
inline constexpr QColor amber{0xF5, 0x9E, 0x0B};
inline constexpr QColor red{0xDC, 0x26, 0x26};
inline constexpr QColor green{0x28, 0xC8, 0x40};
inline constexpr QColor blue{0x25, 0x63, 0xEB};
inline constexpr QColor navy{0x1E, 0x4F, 0x8A};
inline constexpr QColor plum{0x6B, 0x2D, 0x8B};
inline constexpr QColor brown{0x9A, 0x5B, 0x1B};
inline constexpr QColor pink{0xE9, 0x1E, 0x63};
inline constexpr QColor telegramBlue{0x2A, 0xAB, 0xEE};
inline constexpr QColor onlineGreen{0x34, 0xC7, 0x59};
inline constexpr QColor emerald{0x22, 0xC5, 0x5E};
// Material's chart colours.
inline constexpr QColor materialRed{0xF4, 0x43, 0x36};
inline constexpr QColor materialBlue{0x21, 0x96, 0xF3};
inline constexpr QColor materialPurple{0x9C, 0x27, 0xB0};
inline constexpr QColor materialOrange{0xFF, 0x98, 0x00};
inline constexpr QColor materialGreen{0x4C, 0xAF, 0x50};
inline constexpr QColor materialGrey{0x9E, 0x9E, 0x9E};
inline constexpr QColor appleGrey{0x33, 0x33, 0x33};
inline constexpr QColor appleGreyLight{0xBD, 0xBD, 0xBD};
} // namespace swatch

// Spacings and corner radii in logical pixels, named once; style structs take theirs from
// here rather than repeating numbers.
namespace spacing {
inline constexpr int xxs = 2;
inline constexpr int xs = 4;
inline constexpr int s = 8;
inline constexpr int m = 12;
inline constexpr int l = 16;
inline constexpr int xl = 20;
inline constexpr int xxl = 24;
} // namespace spacing

namespace radius {
inline constexpr int small = 8;
inline constexpr int chip = 10;
inline constexpr int medium = 12;
inline constexpr int card = 14;
inline constexpr int large = 16;
inline constexpr int sheet = 24;
} // namespace radius

} // namespace karvo
