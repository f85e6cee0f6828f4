#pragma once

#include "theme/tokens.h"

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QWidget>

namespace karvo {

class KeyboardFocus;
class Theme;

struct BottomNavStyle {
    int height = 68;
    int iconSize = 24;
    double labelSize = 11;
    int indicatorWidth = 56;
    int indicatorHeight = 30;
    int labelGap = 4;
    int focusInset = 2;
    int focusRadius = radius::medium;
    QColor background;
    QColor divider;
    QColor indicator;
    QColor selected;
    QColor unselected;

    static BottomNavStyle fromTheme(const Theme &theme);
};

class BottomNavItem : public QAbstractButton {
    Q_OBJECT
public:
    BottomNavItem(QString icon, QString selectedIcon, const Theme &theme, QWidget *parent);
    void setLabel(const QString &label);
    QString label() const { return _label; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override {}

private:
    const Theme &_theme;
    QString _icon;
    QString _selectedIcon;
    QString _label;
    KeyboardFocus *_focus;
};

// The bar of the compact and medium layouts: Settings, Search, Tasks, Notes, Profile. It
// keeps no selection of its own: a tap emits `tapped`, the home screen sets `setCurrent`.
// Left and Right move between the items.
class BottomNav : public QWidget {
    Q_OBJECT
public:
    explicit BottomNav(const Theme &theme, QWidget *parent = nullptr);

    void setLabels(const QStringList &labels);
    void setCurrent(int index);
    int current() const { return _current; }
    BottomNavItem *item(int index) const { return _items.value(index); }

Q_SIGNALS:
    void tapped(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const Theme &_theme;
    QList<BottomNavItem *> _items;
    int _current = -1;
};

} // namespace karvo
