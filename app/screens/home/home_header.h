#pragma once

#include "theme/tokens.h"

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

class QHBoxLayout;
class QSpacerItem;

namespace karvo {

class IconButton;
class KeyboardFocus;
class Theme;
struct HomeTexts;

struct HomeHeaderStyle {
    int height = 56;
    int horizontalPadding = 12;
    int itemGap = 6; // after the badge and the chat icon
    int iconSize = 20;
    int menuLogoGap = 8;
    int menuIconInset = 4; // the menu icon from the button's left edge
    int menuFocusRadius = radius::medium;
    int logoSize = 38;
    int logoRadius = radius::chip;
    int badgeDiameter = 22;   // at least; grows with its text at larger text sizes
    int badgeTextPadding = 3; // between the text and the circle, each side
    double badgeTextSize = 10;
    QColor danger;
    QColor accent;

    static HomeHeaderStyle fromTheme(const Theme &theme);
};

// The menu icon followed by the logo: one button that opens the drawer.
class MenuLogoButton : public QAbstractButton {
    Q_OBJECT
public:
    MenuLogoButton(const Theme &theme, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const Theme &_theme;
    HomeHeaderStyle _style;
    KeyboardFocus *_focus;
};

// The red circle with the number of overdue tasks ("99+" from 100 on).
class OverdueBadgeButton : public QAbstractButton {
    Q_OBJECT
public:
    OverdueBadgeButton(const Theme &theme, QWidget *parent = nullptr);
    void setCount(int count);
    int count() const { return _count; }
    QString text() const { return _text; }
    QSize sizeHint() const override;
    // The circle's diameter: the style's, or more when the text needs it.
    int diameter() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const Theme &_theme;
    HomeHeaderStyle _style;
    KeyboardFocus *_focus;
    int _count = 0;
    QString _text;
};

// The row above the current section: menu button and logo (compact and medium layouts),
// the overdue badge, the unread-replies icon and the feedback button; mirrored when the
// menu is on the right.
class HomeHeader : public QWidget {
    Q_OBJECT
public:
    explicit HomeHeader(const Theme &theme, QWidget *parent = nullptr);

    void setArrangement(bool showMenuButton, bool menuOnRight);
    void setOverdueCount(int count);
    void setUnreadReplies(bool unread);
    void setTexts(const HomeTexts &texts);

    MenuLogoButton *menuButton() const { return _menu; }
    OverdueBadgeButton *overdueBadge() const { return _badge; }
    IconButton *chatButton() const { return _chat; }
    IconButton *feedbackButton() const { return _feedback; }
    // The header's controls from left to right, visible or not.
    QList<QWidget *> order() const;

Q_SIGNALS:
    void menuRequested();
    void overdueRequested();
    void repliesRequested();
    void feedbackRequested();

private:
    void _arrange();
    // The gaps follow the badge and the chat icon only while those show.
    void _updateGaps();

    const Theme &_theme;
    HomeHeaderStyle _style;
    QHBoxLayout *_row;
    MenuLogoButton *_menu;
    OverdueBadgeButton *_badge;
    IconButton *_chat;
    IconButton *_feedback;
    QSpacerItem *_afterBadge = nullptr;
    QSpacerItem *_afterChat = nullptr;
    bool _showMenu = true;
    bool _menuOnRight = false;
    QString _overdueName;
};

} // namespace karvo
