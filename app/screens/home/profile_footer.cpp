/*
 * Draws the signed-in user row at the foot of the side menu as a clickable button, with a rounded
 * fill, a darker overlay while pressed, a focus ring, an avatar at the left, the name and an
 * optional subtitle in the middle and a chevron at the right. Colours come from the theme through
 * ProfileFooterStyle and are rebuilt each time the theme emits changed. setUser stores the texts
 * and replaces the avatar child widget only when the seed differs. paintEvent draws a placeholder
 * circle with a person icon only while no avatar widget exists, and resizeEvent keeps that widget
 * vertically centred.
 */
#include "screens/home/profile_footer.h"

#include "components/ui/accessible_text.h"
#include "components/rorschach_avatar.h"
#include "components/ui/keyboard_focus.h"
#include "components/ui/material_icons.h"
#include "theme/theme.h"

#include <QPainter>

namespace karvo {

ProfileFooterStyle ProfileFooterStyle::fromTheme(const Theme &theme)
{
    const ThemeColors &c = theme.colors();
    ProfileFooterStyle s;
    s.fill = c.neutralFill;
    s.avatarFill = c.neutralFillStrong;
    s.text = c.text;
    s.grey = c.textSecondary;
    s.pressed = c.text;
    // The pressed overlay is the text colour at 6% opacity, painted over the fill while the button
    // is held down.
    s.pressed.setAlphaF(0.06);
    return s;
}

ProfileFooter::ProfileFooter(const Theme &theme, QWidget *parent)
    : QAbstractButton(parent), _theme(theme), _focus(new KeyboardFocus(this, theme))
{
    setObjectName(QStringLiteral("profileFooter"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _style = ProfileFooterStyle::fromTheme(theme);
    connect(&theme, &Theme::changed, this, &ProfileFooter::_applyTheme);
}

void ProfileFooter::_applyTheme()
{
    _style = ProfileFooterStyle::fromTheme(_theme);
    update();
}

void ProfileFooter::setUser(const QString &name, const QString &subtitle,
                            std::optional<QString> avatarSeed)
{
    _name = name;
    _subtitle = subtitle;
    // Comparing the optionals skips the rebuild when the seed is unchanged, including nullopt to
    // nullopt, so repeated calls with the same user keep the same avatar widget. A changed seed
    // deletes the old widget first, and an absent seed leaves _avatar null.
    if (avatarSeed != _avatarSeed) {
        _avatarSeed = std::move(avatarSeed);
        delete _avatar;
        _avatar = nullptr;
        if (_avatarSeed) {
            // The generated figure of the account; without a seed the neutral circle stays.
            _avatar = new RorschachAvatar(*_avatarSeed, _style.avatarSize, _theme, this);
            // The avatar ignores the mouse, so a press on it reaches this button and still counts
            // as a click.
            _avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
            // Centred vertically with the same formula as resizeEvent: with a height of 52 and an
            // avatar of 32 the top is (52 - 32) / 2 = 10.
            _avatar->move(_style.padding, (height() - _style.avatarSize) / 2);
            _avatar->show();
        }
    }
    setAccessibleNameIfChanged(this, name);
    setAccessibleDescriptionIfChanged(this, subtitle);
    update();
}

QSize ProfileFooter::sizeHint() const
{
    return {200, _style.avatarSize + 2 * _style.padding};
}

void ProfileFooter::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    if (_avatar)
        _avatar->move(_style.padding, (height() - _style.avatarSize) / 2);
}

void ProfileFooter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The fill is shrunk by the focus helper's inset, while the ring below is painted on the full
    // rect.
    const qreal inset = _focus->inset();
    const QRectF shape = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    p.setPen(Qt::NoPen);
    p.setBrush(_style.fill);
    p.drawRoundedRect(shape, _style.radius, _style.radius);
    if (isDown()) {
        p.setBrush(_style.pressed);
        p.drawRoundedRect(shape, _style.radius, _style.radius);
    }
    _focus->paintRing(p, QRectF(rect()), _style.radius);

    const int top = (height() - _style.avatarSize) / 2;
    const QRectF avatar(_style.padding, top, _style.avatarSize, _style.avatarSize);
    if (!_avatar) {
        p.setBrush(_style.avatarFill);
        p.drawEllipse(avatar);
        MaterialIcons::paint(p, avatar, QStringLiteral("person"), _style.grey,
                             _style.avatarIconSize);
    }

    const int chevronX = width() - _style.padding - _style.chevronSize;
    MaterialIcons::paint(p, QRectF(chevronX, 0, _style.chevronSize, height()),
                         QStringLiteral("chevron_right"), _style.grey, _style.chevronSize);

    const int textX = int(avatar.right()) + _style.gap;
    // Clamped at zero, so in a footer narrower than avatar plus chevron the text elides to nothing
    // instead of getting a negative width.
    const int textWidth = std::max(0, chevronX - _style.gap - textX);
    const QFont nameFont = _theme.font(_style.nameSize, QFont::DemiBold);
    const QFont subFont = _theme.font(_style.subtitleSize);
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics subMetrics(subFont);
    const bool hasSubtitle = !_subtitle.isEmpty();
    // Name and subtitle are centred as one block. Without a subtitle only the name's height
    // counts, so the name sits on the vertical centre.
    const int blockHeight = nameMetrics.height() + (hasSubtitle ? subMetrics.height() : 0);
    int y = (height() - blockHeight) / 2;
    p.setFont(nameFont);
    p.setPen(_style.text);
    p.drawText(QRect(textX, y, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               nameMetrics.elidedText(_name, Qt::ElideRight, textWidth));
    if (hasSubtitle) {
        y += nameMetrics.height();
        p.setFont(subFont);
        p.setPen(_style.grey);
        p.drawText(QRect(textX, y, textWidth, subMetrics.height()),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   subMetrics.elidedText(_subtitle, Qt::ElideRight, textWidth));
    }
}

} // namespace karvo
