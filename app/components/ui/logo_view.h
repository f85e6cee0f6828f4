#pragma once

#include <QWidget>

namespace karvo {

class Theme;

// The product mark: the image for the current appearance ("logo_white" on dark, "logo" on
// light), fitted whole into a square of `size` with corners rounded by `radius`.
class LogoView : public QWidget {
    Q_OBJECT
public:
    LogoView(const Theme &theme, int size, int radius, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const Theme &_theme;
    int _radius;
};

} // namespace karvo
