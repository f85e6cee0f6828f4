/*
 * Draws and arranges the home screen's header row. HomeHeaderStyle combines fixed size defaults
 * with two theme colours, and each custom button keeps its own copy of it. MenuLogoButton paints a
 * menu glyph beside a child logo. OverdueBadgeButton paints a count in a circle that grows with
 * its text. HomeHeader places both, plus two icon buttons, in one horizontal layout. It rebuilds
 * that layout when the menu's side or visibility changes, shrinks the spacers after hidden items
 * to zero, re-emits every click as a header signal and rewires the tab order to match the visual
 * order.
 */
#include "screens/home/home_header.h"

#include "components/ui/accessible_text.h"
#include "components/ui/badge.h"
#include "components/ui/icon.h"
#include "components/ui/keyboard_focus.h"
#include "components/ui/logo_view.h"
#include "components/ui/material_icons.h"
#include "screens/home/home_texts.h"
#include "theme/theme.h"

#include <QHBoxLayout>
#include <QPainter>

namespace karvo {

HomeHeaderStyle HomeHeaderStyle::fromTheme(const Theme &theme)
{
    HomeHeaderStyle s;
    s.danger = theme.colors().danger;
    s.accent = theme.colors().accent;
    return s;
}

// ---------------------------------------------------------------------------------------------

MenuLogoButton::MenuLogoButton(const Theme &theme, QWidget *parent)
    : QAbstractButton(parent), _theme(theme), _style(HomeHeaderStyle::fromTheme(theme)),
      _focus(new KeyboardFocus(this, theme))
{
    setObjectName(QStringLiteral("menuButton"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    auto *logo = new LogoView(theme, _style.logoSize, _style.logoRadius, this);
    // Clicks on the logo pass through to the button, so the whole area opens the drawer.
    logo->setAttribute(Qt::WA_TransparentForMouseEvents);
    // With the defaults the logo sits at x = 20 + 8 + 4 = 32 and y = 4.
    logo->move(_style.iconSize + _style.menuLogoGap + 4, 4);
    setFixedSize(sizeHint());
    connect(&theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

QSize MenuLogoButton::sizeHint() const
{
    // With the defaults this is 20 + 8 + 38 + 8 = 74 px wide and 38 + 8 = 46 px high. That leaves
    // 4 px around the logo, which spans x 32 to 70.
    return {_style.iconSize + _style.menuLogoGap + _style.logoSize + 8, _style.logoSize + 8};
}

void MenuLogoButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The keyboard focus ring is painted first, so the menu glyph draws over it.
    _focus->paintRing(p, QRectF(rect()), _style.menuFocusRadius);
    MaterialIcons::paint(p, QRectF(_style.menuIconInset, 0, _style.iconSize, height()),
                         QStringLiteral("menu"), _theme.colors().text, _style.iconSize);
}

// ---------------------------------------------------------------------------------------------

OverdueBadgeButton::OverdueBadgeButton(const Theme &theme, QWidget *parent)
    : QAbstractButton(parent), _theme(theme), _style(HomeHeaderStyle::fromTheme(theme)),
      _focus(new KeyboardFocus(this, theme))
{
    setObjectName(QStringLiteral("overdueBadge"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    connect(&theme, &Theme::changed, this, [this] {
        // The text size may have changed.
        setFixedSize(sizeHint());
        update();
    });
}

void OverdueBadgeButton::setCount(int count)
{
    _count = count;
    // The size is recomputed because the text width can change with the count, for example from 9
    // to 10.
    _text = Badge::countText(count, 100);
    setFixedSize(sizeHint());
    update();
}

int OverdueBadgeButton::diameter() const
{
    const QFontMetrics fm(_theme.font(_style.badgeTextSize, 700));
    // Taking the larger of the text's width and its line height means a narrow single digit still
    // sizes by height.
    const int text = std::max(fm.horizontalAdvance(_text), fm.height());
    // Example: if the text measures 20 px, the circle becomes 20 + 2 × 3 = 26 px, which beats the
    // 22 px minimum.
    return std::max(_style.badgeDiameter, text + 2 * _style.badgeTextPadding);
}

QSize OverdueBadgeButton::sizeHint() const
{
    // The square is 6 px larger than the circle, leaving 3 px on each side for the focus ring.
    const int side = diameter() + 6;
    return {side, side};
}

void OverdueBadgeButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal d = diameter();
    const QRectF circle((width() - d) / 2, (height() - d) / 2, d, d);
    // A radius of half the width makes the focus ring a full circle around the badge.
    _focus->paintRing(p, QRectF(rect()), width() / 2.0);
    p.setPen(Qt::NoPen);
    p.setBrush(_style.danger);
    p.drawEllipse(circle);
    p.setPen(_theme.colors().onAccent);
    // The font uses the same size and bold weight that diameter() measures with, so the text fits
    // the circle.
    p.setFont(_theme.font(_style.badgeTextSize, QFont::Bold));
    p.drawText(circle, Qt::AlignCenter, _text);
}

// ---------------------------------------------------------------------------------------------

HomeHeader::HomeHeader(const Theme &theme, QWidget *parent)
    : QWidget(parent), _theme(theme), _style(HomeHeaderStyle::fromTheme(theme)),
      _row(new QHBoxLayout(this)), _menu(new MenuLogoButton(theme, this)),
      _badge(new OverdueBadgeButton(theme, this)),
      _chat(new IconButton(QStringLiteral("chat_bubble"), QString(), theme, this)),
      _feedback(new IconButton(QStringLiteral("lightbulb"), QString(), theme, this))
{
    setObjectName(QStringLiteral("homeHeader"));
    setFixedHeight(_style.height);
    _row->setContentsMargins(_style.horizontalPadding, 0, _style.horizontalPadding, 0);
    _row->setSpacing(0);
    _chat->setObjectName(QStringLiteral("unreadReplies"));
    _chat->setStyleFunction([](const Theme &theme) {
        IconButtonStyle s = IconButtonStyle::fromTheme(theme);
        s.color = theme.colors().accent;
        return s;
    });
    _feedback->setObjectName(QStringLiteral("feedbackButton"));
    _feedback->setStyleFunction([](const Theme &theme) {
        IconButtonStyle s = IconButtonStyle::fromTheme(theme);
        s.color = theme.colors().text;
        return s;
    });
    // The badge and the chat icon stay hidden until setOverdueCount or setUnreadReplies shows
    // them.
    _badge->hide();
    _chat->hide();
    connect(_menu, &QAbstractButton::clicked, this, &HomeHeader::menuRequested);
    connect(_badge, &QAbstractButton::clicked, this, &HomeHeader::overdueRequested);
    connect(_chat, &QAbstractButton::clicked, this, &HomeHeader::repliesRequested);
    connect(_feedback, &QAbstractButton::clicked, this, &HomeHeader::feedbackRequested);
    // _arrange creates the two spacer items that _updateGaps dereferences, so it has to run before
    // any later setter.
    _arrange();
}

void HomeHeader::setArrangement(bool showMenuButton, bool menuOnRight)
{
    // The early return avoids tearing down and rebuilding the layout when nothing changed.
    if (_showMenu == showMenuButton && _menuOnRight == menuOnRight)
        return;
    _showMenu = showMenuButton;
    _menuOnRight = menuOnRight;
    _arrange();
}

QList<QWidget *> HomeHeader::order() const
{
    if (_menuOnRight)
        return {_badge, _chat, _feedback, _menu};
    return {_menu, _badge, _chat, _feedback};
}

void HomeHeader::_arrange()
{
    // Taking items out of the layout deletes only the layout items, including the old spacers; the
    // widgets remain children of the header. New spacers are created below.
    while (QLayoutItem *item = _row->takeAt(0))
        delete item;
    auto addBadgeAndIcons = [this] {
        _afterBadge = new QSpacerItem(_style.itemGap, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
        _afterChat = new QSpacerItem(_style.itemGap, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
        _row->addWidget(_badge);
        _row->addItem(_afterBadge);
        _row->addWidget(_chat);
        _row->addItem(_afterChat);
        _row->addWidget(_feedback);
    };
    if (_menuOnRight) {
        addBadgeAndIcons();
        _row->addStretch(1);
        _row->addWidget(_menu);
    } else {
        _row->addWidget(_menu);
        _row->addStretch(1);
        addBadgeAndIcons();
    }
    // A hidden menu button keeps its place in the layout; it simply does not show.
    _menu->setVisible(_showMenu);
    _updateGaps();
    // Tab follows the visual order.
    const QList<QWidget *> chain = order();
    // Each neighbour pair is chained, hidden ones included, so the order still holds once a hidden
    // control appears.
    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain.at(i - 1), chain.at(i));
}

void HomeHeader::setOverdueCount(int count)
{
    _badge->setCount(count);
    // A count of zero or less hides the badge.
    _badge->setVisible(count > 0);
    // The accessible name is built from the badge's displayed text, so a capped count is read out
    // as it appears.
    setAccessibleNameIfChanged(_badge, _overdueName.arg(_badge->text()));
    _updateGaps();
}

void HomeHeader::setUnreadReplies(bool unread)
{
    _chat->setVisible(unread);
    _updateGaps();
}

void HomeHeader::_updateGaps()
{
    // isVisibleTo(this) reflects the widget's own show or hide state even while the header itself
    // is hidden.
    const int afterBadge = _badge->isVisibleTo(this) ? _style.itemGap : 0;
    const int afterChat = _chat->isVisibleTo(this) ? _style.itemGap : 0;
    // When both widths already match, nothing is invalidated, which spares a layout pass.
    if (_afterBadge->sizeHint().width() == afterBadge &&
        _afterChat->sizeHint().width() == afterChat)
        return;
    _afterBadge->changeSize(afterBadge, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    _afterChat->changeSize(afterChat, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    _row->invalidate();
}

void HomeHeader::setTexts(const HomeTexts &texts)
{
    setAccessibleNameIfChanged(_menu, texts.menu);
    _menu->setToolTip(texts.menu);
    // The template is kept so that a later setOverdueCount can rebuild the name with the new
    // count.
    _overdueName = texts.overdueBadge;
    setAccessibleNameIfChanged(_badge, _overdueName.arg(_badge->text()));
    _chat->setToolTipText(texts.unreadReplies);
    _feedback->setToolTipText(texts.feedback);
}

} // namespace karvo
