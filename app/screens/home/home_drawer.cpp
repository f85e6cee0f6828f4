/*
 * Animates the side menu sliding over a dimmed scrim and manages focus while it is open. One
 * QVariantAnimation runs a shown fraction between 0 and 1; each step calls _place, which moves the
 * menu and repaints the scrim, whose alpha scales with that same fraction. open and close only
 * flip _open and restart the animation from the current fraction, so a reversal mid-slide carries
 * on from where the menu is. The finished handler hides the drawer, restores the earlier focus and
 * emits closed only after a closing run.
 */
#include "screens/home/home_drawer.h"

#include "screens/home/side_menu.h"
#include "theme/theme.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace karvo {

namespace {

// How far the open menu dims the screen behind it.
constexpr qreal kScrimOpacity = 0.4;

} // namespace

HomeDrawer::HomeDrawer(SideMenu *menu, const Theme &theme, QWidget *parent)
    : QWidget(parent), _theme(theme), _menu(menu), _slide(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("drawer"));
    // The drawer becomes the menu's parent, so the menu is positioned in the drawer's coordinates
    // and counts as a descendant in focusNextPrevChild.
    _menu->setParent(this);
    _slide->setDuration(kSlideMs);
    _slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(_slide, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { _place(value.toReal()); });
    connect(_slide, &QVariantAnimation::finished, this, [this] {
        // finished also fires when an opening run ends, and that case must leave the drawer shown.
        if (_open)
            return;
        hide();
        if (_focusBefore)
            _focusBefore->setFocus(Qt::OtherFocusReason);
        Q_EMIT closed();
    });
    connect(_menu, &SideMenu::closeRequested, this, &HomeDrawer::close);
    hide();
}

void HomeDrawer::open(bool fromRight)
{
    if (_open)
        return;
    _open = true;
    _fromRight = fromRight;
    _focusBefore = QApplication::focusWidget();
    // The drawer covers the whole parent so that the scrim catches clicks anywhere outside the
    // menu. This requires a parent widget.
    setGeometry(parentWidget()->rect());
    show();
    raise();
    _slide->stop();
    // The run starts from the current fraction, so opening during a close slides back from
    // wherever the menu is.
    _slide->setStartValue(_shown);
    _slide->setEndValue(1.0);
    _slide->start();
    // The first section item takes the focus, so the keyboard can go on from there (its
    // ring shows once the keyboard moves).
    if (SideMenuItem *first = _menu->item(Section::tasks))
        first->setFocus(Qt::OtherFocusReason);
}

void HomeDrawer::close()
{
    if (!_open)
        return;
    _open = false;
    _slide->stop();
    _slide->setStartValue(_shown);
    _slide->setEndValue(0.0);
    _slide->start();
}

void HomeDrawer::_place(qreal shown)
{
    _shown = shown;
    const int w = _menu->width();
    // Example: with a 300 px menu at shown 0.5, a left-hand menu sits at x = int(300 × −0.5) =
    // −150. A right-hand menu in a 1000 px drawer sits at 1000 − 150 = 850.
    const int x = _fromRight ? width() - int(w * shown) : int(w * (shown - 1));
    _menu->setGeometry(x, 0, w, height());
    update();
}

void HomeDrawer::resizeEvent(QResizeEvent *)
{
    // On resize the menu is placed again at the current fraction, so it keeps the full height and
    // stays against its edge.
    _place(_shown);
}

void HomeDrawer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QColor scrim = swatch::black;
    // The scrim fades with the slide: half open gives an alpha of 0.4 × 0.5 = 0.2.
    scrim.setAlphaF(kScrimOpacity * _shown);
    p.fillRect(rect(), scrim);
}

void HomeDrawer::mousePressEvent(QMouseEvent *event)
{
    // Only the scrim gets here: the menu takes its own clicks.
    close();
    event->accept();
}

void HomeDrawer::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool HomeDrawer::focusNextPrevChild(bool next)
{
    QList<QWidget *> chain;
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus))
            chain.append(w);
    }
    if (chain.isEmpty())
        return false;
    // When the focus is outside the chain, indexOf gives −1, so Tab starts at the first item and
    // Shift+Tab at the last. Otherwise the index wraps around: with 3 items, next from index 2
    // gives (2 + 1 + 3) % 3 = 0, and previous from index 0 gives (0 − 1 + 3) % 3 = 2.
    const qsizetype at = chain.indexOf(QApplication::focusWidget());
    const qsizetype step = next ? 1 : -1;
    const qsizetype target =
        at < 0 ? (next ? 0 : chain.size() - 1) : (at + step + chain.size()) % chain.size();
    chain.at(target)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

} // namespace karvo
