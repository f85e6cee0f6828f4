/*
 * Keeps a frameless line edit's palette and font in step with the theme, the struck flag and
 * whether it holds text. The constructor hooks _applyLook to text and theme changes and runs it
 * once, and setStruck runs it again after storing the flag.
 */
#include "components/sheets/sheet_line_edit.h"

#include "theme/theme.h"

namespace karvo {

SheetLineEdit::SheetLineEdit(double textSize, double hintSize, const Theme &theme, QWidget *parent)
    : QLineEdit(parent), _theme(theme), _textSize(textSize), _hintSize(hintSize)
{
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // Runs on every edit so the font switches between hint size and text size as the field empties
    // or fills.
    connect(this, &QLineEdit::textChanged, this, &SheetLineEdit::_applyLook);
    connect(&theme, &Theme::changed, this, &SheetLineEdit::_applyLook);
    _applyLook();
}

void SheetLineEdit::setStruck(bool struck)
{
    _struck = struck;
    _applyLook();
}

void SheetLineEdit::_applyLook()
{
    const ThemeColors &c = _theme.colors();
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, _struck ? c.textSecondary : c.text);
    pal.setColor(QPalette::PlaceholderText, c.textSecondary);
    pal.setColor(QPalette::Highlight, c.accent);
    pal.setColor(QPalette::HighlightedText, c.onAccent);
    setPalette(pal);
    QFont f = _theme.font(text().isEmpty() ? _hintSize : _textSize);
    f.setStrikeOut(_struck);
    // The font only differs when the field turns empty or non-empty or the struck flag flips, so
    // most keystrokes skip setFont.
    if (f != font())
        setFont(f);
}

} // namespace karvo
