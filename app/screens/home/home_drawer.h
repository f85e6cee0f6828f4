#pragma once

#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace karvo {

class SideMenu;
class Theme;

// The side menu of the compact and medium layouts: it slides in from the left (or the
// right) edge over a dimmed scrim. A click on the scrim or Escape closes it; while open,
// Tab stays inside it, and the focus returns where it was when it closes.
class HomeDrawer : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSlideMs = 220;

    HomeDrawer(SideMenu *menu, const Theme &theme, QWidget *parent);

    void open(bool fromRight);
    void close();
    bool isOpen() const { return _open; }
    SideMenu *menu() const { return _menu; }

Q_SIGNALS:
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void _place(qreal shown);

    const Theme &_theme;
    SideMenu *_menu;
    QVariantAnimation *_slide;
    QPointer<QWidget> _focusBefore;
    bool _open = false;
    bool _fromRight = false;
    qreal _shown = 0;
};

} // namespace karvo
