#pragma once

#include "theme/m3/dynamic_scheme.h"
#include "theme/tokens.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPalette>
#include <QStringList>

#include <array>

class QWidget;

namespace karvo {

// Colours of one theme: the Material 3 roles generated from the seed, with the app's
// own overrides, plus the named roles that the views share. A view takes a role, never a
// colour value of its own.
struct ThemeColors {
    bool isDark = false;
    std::array<QColor, m3::kColorRoleCount> roles{};
    QColor windowBackground;
    QColor accent;            // the brand colour of buttons, selections and links
    QColor onAccent;          // text and icons on the accent colour or another strong fill
    QColor text;              // normal text
    QColor textSecondary;     // grey text (captions), inactive icons
    QColor textMuted;         // text on a neutral panel, between the two
    QColor neutralFill;       // panels, unselected chips, input boxes
    QColor neutralFillStrong; // a badge or an avatar on a neutral panel
    QColor groupFill;         // the card that groups settings rows
    QColor selectedFill;      // the selected item of a menu or a navigation bar
    QColor columnFill;        // a board column behind its cards
    QColor cardBorder;        // the hairline around a board card
    QColor doneFill;          // a finished task's card in the calendar
    QColor trackOff;          // a switch that is off
    QColor badgeFill;         // a count on a calendar day
    QColor onBadgeFill;
    QColor badgeBorder;
    QColor swatchRing; // the outline of a colour choice
    QColor divider;
    QColor danger;
    QColor warning; // also the star of an important task and the mark of a series
    QColor success;
    QColor todo; // the check of an open task
    QColor link;
    QColor onPastel;     // text on the fixed pastel colours of notes
    QColor chartNeutral; // a chart series with no colour of its own (accounts of one kind)
    QColor telegram;     // the chat service's brand colour
    QColor online;       // the dot of a linked account
    QColor switchThumb;
    QColor thumbShadow;
    QColor pressOverlay; // laid over a pressed button
    QColor cardShadow;   // the shadow of a raised card
    QColor softShadow;   // the faint shadow of a task card
    QColor scrim;        // dims the window behind a modal
    // The colours a board column can take, the accent first.
    std::array<QColor, 8> columnChoices{};

    QColor role(m3::ColorRole role) const { return roles[std::size_t(role)]; }
    QColor primary() const { return role(m3::ColorRole::primary); }
    QColor surface() const { return role(m3::ColorRole::surface); }
    QColor onSurface() const { return role(m3::ColorRole::onSurface); }
    QColor outline() const { return role(m3::ColorRole::outline); }

    static ThemeColors light();
    static ThemeColors dark();
    // The colours of a theme, computed once per process.
    static const ThemeColors &of(bool isDark);
};

// `from` moved towards `to` by `t` (0 gives `from`, 1 gives `to`), alpha included.
QColor mixColors(const QColor &from, const QColor &to, qreal t);
// `color` with the opacity `alpha` (0 to 1).
QColor withAlpha(QColor color, qreal alpha);

// Seeds of the two schemes.
inline constexpr m3::Argb kLightSeed = 0xFF0F5C57;
inline constexpr m3::Argb kDarkSeed = 0xFF6B7580;

// The text-size rule: text of nominal size n is drawn at round(textScale × n) logical
// pixels, where textScale is the factor of the chosen text size.
int scaledTextSize(double textScale, double nominalSize);
// The factor of a text-size key as the settings store it: "small" 0.85, "large" 1.2, any
// other key (or none) 1.0.
double textScaleForKey(const QString &fontScaleKey);

// The palette of Qt's own widgets (menus, tooltips, scroll bars, Qt's dialogs) in a theme.
QPalette paletteFor(const ThemeColors &colors);

enum class FontRole { display, text };

// Font families in order of preference: the design's families first, Inter (installed
// with the app's packages) next, then the system's sans-serif.
QStringList fontFamilies(FontRole role);

// The theme in effect: colours for light or dark and the text scale. Widgets of the UI
// kit read it when they style themselves and follow `changed()`.
class Theme : public QObject {
    Q_OBJECT
public:
    explicit Theme(bool isDark = false, double textScale = 1.0, QObject *parent = nullptr);

    bool isDark() const { return _colors->isDark; }
    double textScale() const { return _textScale; }
    const ThemeColors &colors() const { return *_colors; }

    void setDark(bool isDark);
    void setTextScale(double textScale);

    // round(textScale × n).
    int textSize(double nominalSize) const { return scaledTextSize(_textScale, nominalSize); }
    // A font at the scaled size (`scaled` false keeps the nominal size, for the few texts
    // that do not follow the text-size setting).
    QFont font(double nominalSize, int weight = 400, FontRole role = FontRole::display,
               bool scaled = true) const;

Q_SIGNALS:
    void changed();

private:
    const ThemeColors *_colors;
    const ThemeColors *_lightColors;
    const ThemeColors *_darkColors;
    double _textScale;
};

struct TextStyle {
    QFont font;
    QColor color;
};

struct AppTextStyles {
    // Size round(textScale × 13), weight 400, ".SF Pro Text" family, the secondary grey.
    static TextStyle caption(const Theme &theme);
};

// The window's size class by its width in logical pixels.
enum class DeviceType { compact, medium, expanded };

DeviceType deviceTypeForWidth(int width);
// The size class of the window that holds `context`.
DeviceType getDeviceType(const QWidget *context);

} // namespace karvo
