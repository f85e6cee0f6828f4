#pragma once

#include "components/ui/ui_language.h"
#include "theme/tokens.h"

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QVariantAnimation;
class QVBoxLayout;

namespace karvo {

class IconButton;
class KeyboardFocus;
class Theme;

// Section indexes of the home screen, in the side menu's numbering.
namespace Section {
inline constexpr int tasks = 0;
inline constexpr int kanban = 1;
inline constexpr int calendar = 2;
inline constexpr int important = 3;
inline constexpr int overdue = 4;
inline constexpr int completed = 5;
inline constexpr int notes = 6;
inline constexpr int trash = 7;
inline constexpr int settings = 8;
inline constexpr int statistics = 9;
inline constexpr int profile = 10;
inline constexpr int search = 11;
inline constexpr int suggestions = 12;
} // namespace Section

struct SideMenuStyle {
    int width = 260;
    int sideMargin = 14;
    int topMargin = 22;
    int bottomMargin = 16;
    int logoSize = 40;
    int logoRadius = radius::chip;
    int headerGap = 8;
    int afterHeader = 12;
    int afterSearch = 10;
    int itemSpacing = 2;
    int adminGap = 8;
    int closeIconSize = 16;
    int closeDiameter = 30;
    double productNameSize = 13;
    double hostSize = 10;
    QColor background;
    QColor neutralPanel;
    QColor divider;

    static SideMenuStyle fromTheme(const Theme &theme);
};

struct SideMenuItemStyle {
    int height = 40;
    int radius = radius::chip;
    int horizontalPadding = 12;
    int iconSize = 18;
    int iconGap = 10;
    int trailingGap = 6;
    double labelSize = 13;
    int animationMs = 200;
    // Badge: count in white bold text.
    int badgeHeight = 18;
    int badgeMinWidth = 18;
    int badgePadding = 5;
    double badgeTextSize = 10;
    // The "admin" tag.
    double tagTextSize = 9;
    int tagRadius = 6;
    int tagPadding = 5;
    int tagHeight = 16;
    QColor selectedFill;
    QColor accent;
    QColor text;
    QColor grey;
    QColor danger;
    QColor neutralPanel;
    QColor pressed;
    QColor tagFill;

    static SideMenuItemStyle fromTheme(const Theme &theme);
};

// One row of the side menu: icon, label, and an optional badge and "admin" tag. Checked while
// it is the selected section; its fill follows with a short animation.
class SideMenuItem : public QAbstractButton {
    Q_OBJECT
public:
    SideMenuItem(int index, QString iconName, const Theme &theme, QWidget *parent = nullptr);

    int index() const { return _index; }
    void setLabel(const QString &label);
    QString label() const { return _label; }
    // The search item sits on a neutral panel even when not selected.
    void setOnPanel(bool onPanel);
    // Red icon and label while not selected (the Overdue item with overdue tasks).
    void setAlert(bool alert);
    bool isAlert() const { return _alert; }
    // Badge text; empty hides the badge. `accentBadge` draws it in the accent colour.
    void setBadge(const QString &text, bool accentBadge = false);
    QString badge() const { return _badge; }
    void setTag(const QString &tag);
    QString tag() const { return _tag; }
    void setSelected(bool selected);
    bool isSelected() const { return isChecked(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override;

private:
    void _applyTheme();
    void _updateAccessibleText();
    QColor _restingFill(bool selected) const;

    const Theme &_theme;
    int _index;
    QString _iconName;
    QString _label;
    QString _badge;
    QString _tag;
    bool _accentBadge = false;
    bool _onPanel = false;
    bool _alert = false;
    SideMenuItemStyle _style;
    QColor _fill;
    QVariantAnimation *_fillAnimation;
    KeyboardFocus *_focus;
};

// What the home screen tells the menu on each build.
struct SideMenuState {
    int selectedIndex = Section::tasks;
    int overdueCount = 0;
    QString userName;
    QString subtitle;
    std::optional<QString> avatarSeed;
    bool administrator = false;
    int suggestionsCount = 0;
};

class ProfileFooter;

// The app's main navigation: product name and server, search, the nine sections, the
// administrator's items, and the signed-in user at the bottom. It keeps no selection of its
// own: items emit `selected`, the home screen decides and passes the new state back. In a
// drawer it has a close button and neither the search item nor the profile footer.
class SideMenu : public QWidget {
    Q_OBJECT
public:
    enum class Placement { column, drawer };

    SideMenu(Placement placement, const Theme &theme, QString serverHost,
             QWidget *parent = nullptr);

    void setState(const SideMenuState &state);
    const SideMenuState &state() const { return _state; }
    Placement placement() const { return _placement; }

    // The item of a section index, or null (index 10 has none; 11 none in a drawer).
    SideMenuItem *item(int index) const;
    IconButton *closeButton() const { return _close; }
    QWidget *profileFooter() const;

    // The nine labels of indexes 0 to 8.
    static QStringList _labels(UiLanguage language);
    // "99+" from 100 on; the full number below.
    static QString cappedCount(int count);

Q_SIGNALS:
    void selected(int index);
    void closeRequested();
    void profileRequested();

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _build();
    void _buildHeader(QVBoxLayout *column);
    SideMenuItem *_addItem(QVBoxLayout *column, int index, const QString &iconName);
    SideMenuItem *_adminItem(QVBoxLayout *column, const QString &iconName, int index,
                             const QString &label, int badge = 0);
    void _setTexts();
    void _applyState();
    void _applyTheme();
    UiLanguage _language() const;

    const Theme &_theme;
    Placement _placement;
    QString _serverHost;
    SideMenuStyle _style;
    SideMenuState _state;
    QLabel *_productName = nullptr;
    QLabel *_host = nullptr;
    IconButton *_close = nullptr;
    QList<SideMenuItem *> _items; // in Tab order
    QWidget *_adminBlock = nullptr;
    ProfileFooter *_footer = nullptr;
};

} // namespace karvo
