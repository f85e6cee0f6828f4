/*
 * Draws one suggestion card of the administrators' inbox, with two small leading widgets: a done
 * checkbox and a green new mark. The card builds its children once in _build; after that,
 * _setTexts fills the strings that depend on the language, _applyTheme refreshes fonts, colours
 * and the ban button's style, and _applySuggestion pushes the stored suggestion into every child
 * and then runs both of the others. Button clicks only emit signals carrying the suggestion or its
 * id, and the owner answers by calling setSuggestion. The border's colour and width are chosen
 * from the suggestion's flags each time the card paints.
 */
#include "screens/admin/moderation_card.h"

#include "components/ui/badge.h"
#include "components/ui/icon.h"
#include "components/ui/keyboard_focus.h"
#include "components/ui/label_style.h"
#include "components/ui/material_icons.h"
#include "theme/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace karvo {

namespace {

// Plain text, so any markup characters a user typed in a title or body show as written rather than
// being interpreted; the label wraps and its text can be selected with the mouse.
QLabel *selectableLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setCursor(Qt::IBeamCursor);
    return label;
}

} // namespace

// Every colour comes from the theme except red and green, which are fixed swatches; the banned
// border, new border and banned fill are those swatches at alpha 0.3, 0.4 and 0.12. Sizes keep
// their defaults, so a default-constructed style has the right sizes but invalid colours.
ModerationCardStyle ModerationCardStyle::fromTheme(const Theme &theme)
{
    const ThemeColors &c = theme.colors();
    ModerationCardStyle s;
    s.background = c.surface();
    s.text = c.text;
    s.secondary = c.textSecondary;
    s.accent = c.accent;
    s.red = swatch::materialRed;
    s.green = swatch::emerald;
    s.bannedBorder = withAlpha(s.red, 0.3);
    s.newBorder = withAlpha(s.green, 0.4);
    s.bannedFill = withAlpha(s.red, 0.12);
    return s;
}

// --- Checkbox and new mark ------------------------------------------------------------------

DoneCheckBox::DoneCheckBox(const Theme &theme, QWidget *parent)
    : QAbstractButton(parent), _theme(theme), _focus(new KeyboardFocus(this, theme))
{
    // Checkable so that isChecked and assistive technology report the state, but nextCheckState is
    // empty, so a click leaves the state as it is until the card calls setChecked.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // Focus comes from Tab only, so clicking the box does not pull keyboard focus onto it.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // paintEvent reads its colours from the theme on every paint, so a repaint is all a theme
    // change needs.
    connect(&theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

QSize DoneCheckBox::sizeHint() const
{
    // Only the size defaults are read, so no theme is needed; by default the hint is 28 by 28.
    const int side = ModerationCardStyle().leadingSize;
    return {side, side};
}

void DoneCheckBox::paintEvent(QPaintEvent *)
{
    const ModerationCardStyle style = ModerationCardStyle::fromTheme(_theme);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The focus ring uses the full rect, and the icon box is shrunk by the ring's inset on every
    // side so the icon does not cover the ring.
    _focus->paintRing(p, rect(), style.leadingRadius);
    const qreal inset = _focus->inset();
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // Checked shows the filled box in the accent colour; unchecked shows the empty outline in the
    // secondary colour.
    MaterialIcons::paint(p, box,
                         isChecked() ? QStringLiteral("check_box")
                                     : QStringLiteral("check_box_outline_blank"),
                         isChecked() ? style.accent : style.secondary, style.checkIconSize);
}

NewMark::NewMark(const Theme &theme, QWidget *parent) : QWidget(parent), _theme(theme)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Lets the parent card show through outside the rounded corners.
    setAttribute(Qt::WA_TranslucentBackground);
}

QSize NewMark::sizeHint() const
{
    // The same default size as the checkbox, so swapping one for the other does not move the
    // title.
    const int side = ModerationCardStyle().leadingSize;
    return {side, side};
}

void NewMark::paintEvent(QPaintEvent *)
{
    const ModerationCardStyle style = ModerationCardStyle::fromTheme(_theme);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(style.green);
    p.drawRoundedRect(QRectF(rect()), style.leadingRadius, style.leadingRadius);
    // The icon takes the theme's onAccent colour over the fixed green fill.
    MaterialIcons::paint(p, QRectF(rect()), QStringLiteral("fiber_new"), _theme.colors().onAccent,
                         style.leadingIconSize);
}

// --- Card -----------------------------------------------------------------------------------

ModerationCard::ModerationCard(Suggestion suggestion, const Theme &theme, QWidget *parent)
    : QWidget(parent), _theme(theme), _suggestion(std::move(suggestion)),
      _style(ModerationCardStyle::fromTheme(theme))
{
    setObjectName(QStringLiteral("moderationCard"));
    setAttribute(Qt::WA_TranslucentBackground);
    // _build must run first, because every later step writes to the children it creates;
    // _applySuggestion then calls _setTexts and _applyTheme again with the suggestion's flags in
    // place.
    _build();
    connect(&_theme, &Theme::changed, this, &ModerationCard::_applyTheme);
    _applyTheme();
    _setTexts();
    _applySuggestion();
}

bool ModerationCard::isNew(const Suggestion &suggestion)
{
    // A done suggestion is never new, even if no administrator has read it.
    return !suggestion.isReadByAdmin && !suggestion.isDone;
}

QString ModerationCard::authorText(const Suggestion &suggestion, const SuggestionsTexts &texts)
{
    // An empty string counts as missing, so a suggestion with an empty username and a non-empty
    // email shows the email.
    if (suggestion.username && !suggestion.username->isEmpty())
        return *suggestion.username;
    if (suggestion.email && !suggestion.email->isEmpty())
        return *suggestion.email;
    return texts.anonymous;
}

QString ModerationCard::metaText(const Suggestion &suggestion, const SuggestionsTexts &texts)
{
    // The author, then two spaces, a bullet and two spaces, then the creation time turned into
    // local time, so near midnight the shown day can differ from the stored one.
    return authorText(suggestion, texts) + QStringLiteral("  •  ") +
           suggestion.createdAt.toLocalTime().toString(QStringLiteral("dd.MM.yyyy"));
}

ModerationCard::Border ModerationCard::border() const
{
    // Banned takes precedence: a banned suggestion that is still unread gets the red border, not
    // the green one.
    if (_suggestion.isBanned)
        return Border::banned;
    return isNew(_suggestion) ? Border::fresh : Border::none;
}

void ModerationCard::_build()
{
    auto *row = new QHBoxLayout(this);
    // The right margin is half the padding, so with the default 14 the card has 14 on the left,
    // top and bottom and 7 on the right.
    row->setContentsMargins(_style.padding, _style.padding, _style.padding / 2, _style.padding);
    row->setSpacing(_style.spacing);

    auto *leading = new QWidget(this);
    auto *leadingBox = new QVBoxLayout(leading);
    leadingBox->setContentsMargins(0, 0, 0, 0);
    _newMark = new NewMark(_theme, leading);
    _checkBox = new DoneCheckBox(_theme, leading);
    _checkBox->setObjectName(QStringLiteral("doneCheckBox"));
    // Only asks for the toggle; because nextCheckState is empty, the box stays unchanged until the
    // screen hands back the server's answer.
    connect(_checkBox, &QAbstractButton::clicked, this,
            [this] { Q_EMIT toggleRequested(_suggestion.id); });
    leadingBox->addWidget(_newMark);
    leadingBox->addWidget(_checkBox);
    // The new mark and the checkbox are stacked in one top-aligned column, and _applySuggestion
    // shows the mark only while the suggestion is new.
    row->addWidget(leading, 0, Qt::AlignTop);

    auto *text = new QWidget(this);
    auto *column = new QVBoxLayout(text);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(_style.lineGap);
    _title = selectableLabel(text);
    _title->setObjectName(QStringLiteral("suggestionTitle"));
    _body = selectableLabel(text);
    _body->setObjectName(QStringLiteral("suggestionBody"));
    column->addWidget(_title);
    column->addWidget(_body);
    auto *metaRow = new QHBoxLayout;
    metaRow->setContentsMargins(0, 0, 0, 0);
    metaRow->setSpacing(_style.metaGap);
    _meta = new QLabel(text);
    _meta->setObjectName(QStringLiteral("suggestionMeta"));
    _meta->setTextFormat(Qt::PlainText);
    // One line as wide as it needs; a very narrow card cuts it instead of growing.
    _meta->setMinimumWidth(1);
    _banned = new Badge(_theme, text);
    _banned->setObjectName(QStringLiteral("bannedLabel"));
    // The style is rebuilt from the theme passed in rather than from the card's cached _style, so
    // it never depends on when the card last refreshed.
    _banned->setStyleFunction([](const Theme &theme) {
        const ModerationCardStyle card = ModerationCardStyle::fromTheme(theme);
        BadgeStyle s;
        s.height = card.bannedHeight;
        s.horizontalPadding = 6;
        s.fontSize = card.bannedSize;
        s.fontWeight = 600;
        s.background = card.bannedFill;
        s.foreground = card.red;
        return s;
    });
    // The "Banned" label follows the date.
    metaRow->addWidget(_meta);
    metaRow->addWidget(_banned, 0, Qt::AlignVCenter);
    metaRow->addStretch(1);
    column->addLayout(metaRow);
    row->addWidget(text, 1);

    auto *trailing = new QWidget(this);
    auto *buttons = new QHBoxLayout(trailing);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(_style.buttonSpacing);
    _replyButton = new IconButton(QStringLiteral("reply"), QString(), _theme, trailing);
    _replyButton->setObjectName(QStringLiteral("replyButton"));
    // The count badge is a child of the reply button, so _placeReplyBadge positions it in the
    // button's coordinates; it lets mouse events through so clicks on it still reach the button.
    _replyBadge = new Badge(_theme, _replyButton);
    _replyBadge->setObjectName(QStringLiteral("replyBadge"));
    _replyBadge->setAttribute(Qt::WA_TransparentForMouseEvents);
    _replyBadge->setStyleFunction([](const Theme &theme) {
        const ModerationCardStyle card = ModerationCardStyle::fromTheme(theme);
        BadgeStyle s = BadgeStyle::fromTheme(theme);
        s.height = card.badgeHeight;
        s.minWidth = card.badgeMinWidth;
        s.horizontalPadding = card.badgePadding;
        s.fontSize = card.badgeTextSize;
        return s;
    });
    // The card watches the reply button's resizes so the badge can stay pinned to the button's
    // top-right corner.
    _replyButton->installEventFilter(this);
    _banButton = new IconButton(QStringLiteral("block"), QString(), _theme, trailing);
    _banButton->setObjectName(QStringLiteral("banButton"));
    _deleteButton = new IconButton(QStringLiteral("delete_outline"), QString(), _theme, trailing);
    _deleteButton->setObjectName(QStringLiteral("deleteButton"));
    buttons->addWidget(_replyButton);
    buttons->addWidget(_banButton);
    buttons->addWidget(_deleteButton);
    row->addWidget(trailing, 0, Qt::AlignTop);

    // Sends the whole suggestion rather than its id, because the screen checks isNew on it before
    // opening the thread.
    connect(_replyButton, &QAbstractButton::clicked, this,
            [this] { Q_EMIT threadRequested(_suggestion); });
    connect(_banButton, &QAbstractButton::clicked, this,
            [this] { Q_EMIT banRequested(_suggestion); });
    connect(_deleteButton, &QAbstractButton::clicked, this,
            [this] { Q_EMIT deleteRequested(_suggestion.id); });
}

void ModerationCard::_setTexts()
{
    const SuggestionsTexts &t = SuggestionsTexts::of(uiLanguageOf(this));
    _replyButton->setToolTipText(t.reply);
    // For example, 5 unread gives "Unread replies: 5", 100 or more gives "99+" in place of the
    // number, and 0 gives an empty string, which clears the description.
    const QString unread =
        _suggestion.unreadRepliesCount > 0
            ? t.unreadReplies.arg(_suggestion.unreadRepliesCount >= 100
                                      ? QStringLiteral("99+")
                                      : QString::number(_suggestion.unreadRepliesCount))
            : QString();
    // Set only when it changes: each setting is an event for the accessibility bridge.
    if (_replyButton->accessibleDescription() != unread)
        _replyButton->setAccessibleDescription(unread);
    // The tooltip names what a click would do, so a banned suggestion offers the unban text.
    _banButton->setToolTipText(_suggestion.isBanned ? t.unban : t.ban);
    // The delete button shows no tooltip; assistive technology still needs its name.
    _deleteButton->setAccessibleName(t.remove);
    _checkBox->setAccessibleName(t.done);
    _newMark->setAccessibleName(t.isNew);
    _banned->setText(t.banned);
    _meta->setText(metaText(_suggestion, t));
}

void ModerationCard::_applyTheme()
{
    // Re-reading the style here is what carries a theme change into paintEvent, which uses _style.
    _style = ModerationCardStyle::fromTheme(_theme);
    const bool fresh = isNew(_suggestion);
    // A new title is bold (700) and any other is 500; a done title is struck out and drawn in the
    // secondary colour.
    QFont title = _theme.font(_style.titleSize, fresh ? 700 : 500);
    title.setStrikeOut(_suggestion.isDone);
    setLabelStyle(_title, title, _suggestion.isDone ? _style.secondary : _style.text);
    setLabelStyle(_body, _theme.font(_style.bodySize), _style.text);
    setLabelStyle(_meta, _theme.font(_style.metaSize), _style.secondary);
    // The lambda captures isBanned by value, so the function has to be installed again whenever
    // the suggestion changes; _applySuggestion does that by calling this method.
    _banButton->setStyleFunction([banned = _suggestion.isBanned](const Theme &theme) {
        IconButtonStyle s = IconButtonStyle::fromTheme(theme);
        if (banned)
            s.color = ModerationCardStyle::fromTheme(theme).red;
        return s;
    });
    // Repaints the background and border, whose colours may have changed.
    update();
}

void ModerationCard::setSuggestion(Suggestion suggestion)
{
    _suggestion = std::move(suggestion);
    _applySuggestion();
}

void ModerationCard::_applySuggestion()
{
    const bool fresh = isNew(_suggestion);
    setAccessibleName(_suggestion.title);
    // A new suggestion has its mark and its done box both: it stays new until it is read,
    // and that must not keep the administrator from closing it.
    _newMark->setVisible(fresh);
    _checkBox->setChecked(_suggestion.isDone);
    _title->setText(_suggestion.title);
    _body->setText(_suggestion.body);
    // Hiding an empty body also drops the column's line gap below the title.
    _body->setVisible(!_suggestion.body.isEmpty());
    _banned->setVisible(_suggestion.isBanned);
    // The badge's count is set only when positive; at zero the badge is just hidden.
    if (_suggestion.unreadRepliesCount > 0)
        _replyBadge->setCount(_suggestion.unreadRepliesCount, 100);
    _replyBadge->setVisible(_suggestion.unreadRepliesCount > 0);
    // Placed after the count is set, because the badge's width depends on its text.
    _placeReplyBadge();
    _setTexts();
    // Runs last, because the title font and the ban button's colour depend on the isDone, isNew
    // and isBanned flags just set.
    _applyTheme();
}

void ModerationCard::_placeReplyBadge()
{
    _replyBadge->adjustSize();
    // The badge is right-aligned at the top: for example, a badge 16 wide on a button 36 wide sits
    // at x 20, y 0.
    _replyBadge->move(_replyButton->width() - _replyBadge->width(), 0);
    _replyBadge->raise();
}

bool ModerationCard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _replyButton && event->type() == QEvent::Resize)
        _placeReplyBadge();
    // The event is never consumed, so the button still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void ModerationCard::changeEvent(QEvent *event)
{
    // The card has no other hook for a language change, so the strings are fetched again here.
    if (event->type() == QEvent::LocaleChange)
        _setTexts();
    QWidget::changeEvent(event);
}

void ModerationCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    qreal width = 0;
    QColor color;
    switch (border()) {
    case Border::banned:
        width = _style.bannedBorderWidth;
        color = _style.bannedBorder;
        break;
    case Border::fresh:
        width = _style.newBorderWidth;
        color = _style.newBorder;
        break;
    case Border::none:
        break;
    }
    // The pen is centred on the path, so the shape is inset by half the pen's width to keep the
    // whole stroke inside the widget; with a 1.5 border the inset is 0.75, and with no border the
    // fill covers the full rect.
    const qreal edge = width / 2;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(edge, edge, -edge, -edge), _style.radius,
                         _style.radius);
    p.fillPath(shape, _style.background);
    // A card with no border (width 0) gets only the fill.
    if (width > 0) {
        p.setPen(QPen(color, width));
        p.drawPath(shape);
    }
}

} // namespace karvo
