#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;

namespace karvo {

class AppButton;
class RoundedInput;
class Theme;

// How a line of text of the profile page is drawn; the theme gives its colour.
enum class ProfileLineLook { text, secondary, title, error };

// A word-wrapped line of nominal size `size`, styled by applyProfileLineStyles.
QLabel *makeProfileLine(QWidget *parent, const char *name, double size,
                        ProfileLineLook look = ProfileLineLook::secondary);
// Fonts and colours of every profile line under root, in the theme in effect.
void applyProfileLineStyles(QWidget *root, const Theme &theme);

RoundedInput *makeProfileInput(const Theme &theme, QWidget *parent, const char *name,
                               const QString &iconName);
// A password input with the eye toggle, obscured at first.
RoundedInput *makeProfilePasswordInput(const Theme &theme, QWidget *parent, const char *name);
AppButton *makeProfileTextButton(const Theme &theme, QWidget *parent, const char *name,
                                 const QString &iconName);
AppButton *makeProfileFilledButton(const Theme &theme, QWidget *parent, const char *name,
                                   int height);

// A box with rounded corners, filled with a colour the theme gives when it is painted.
class RoundedBox : public QWidget {
public:
    using Fill = QColor (*)(const Theme &theme);
    RoundedBox(const Theme &theme, Fill fill, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const Theme &_theme;
    Fill _fill;
};

} // namespace karvo
