#pragma once

#include <QLineEdit>

namespace karvo {

class Theme;

// A frameless one-line input for the sheets' panels. The hint may be drawn smaller than the
// text: QLineEdit draws its placeholder in its own font, so the font follows whether there
// is text. A struck input (a ticked checklist item) is grey and struck through.
class SheetLineEdit : public QLineEdit {
    Q_OBJECT
public:
    SheetLineEdit(double textSize, double hintSize, const Theme &theme, QWidget *parent = nullptr);

    void setStruck(bool struck);
    bool isStruck() const { return _struck; }

private:
    void _applyLook();

    const Theme &_theme;
    double _textSize;
    double _hintSize;
    bool _struck = false;
};

} // namespace karvo
