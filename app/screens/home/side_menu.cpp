/*
 * Builds and paints the app's side navigation. SideMenu lays out a header with logo, product name
 * and server host, plus a close button in the drawer placement. Below it come a search item in the
 * column placement, one item for each of sections 0 to 8, and a block with Statistics and
 * Suggestions that is shown only to administrators. The profile footer closes the column
 * placement. Items and footer only emit signals. Selection, badges, the admin block and the user
 * all come from the SideMenuState passed to setState, which _applyState pushes into the items.
 * Texts follow the widget's language and are reapplied on a locale change. Colours follow
 * Theme::changed, and an event filter on every item moves focus with Up and Down.
 */
#include "screens/home/side_menu.h"

#include "components/ui/accessible_text.h"
#include "components/ui/button_accessible.h"
#include "components/ui/badge.h"
#include "components/ui/icon.h"
#include "components/ui/keyboard_focus.h"
#include "components/ui/logo_view.h"
#include "components/ui/material_icons.h"
#include "screens/home/profile_footer.h"
#include "theme/theme.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace karvo {

namespace {

// Texts the menu needs beyond the nine section labels. `of` returns one of two static sets, and
// every language other than Russian gets the English set.
struct SideMenuTexts {
    QString productName;
    QString search;
    QString statistics;
    QString suggestions;
    QString close;
    QString adminTag;
    QString overdueBadge; // accessible description of the Overdue badge, "%1 overdue"
    QString newSuggestions;

    static const SideMenuTexts &of(UiLanguage language)
    {
        static const SideMenuTexts en{QStringLiteral("Karvo"),      QStringLiteral("Search"),
                                      QStringLiteral("Statistics"), QStringLiteral("Suggestions"),
                                      QStringLiteral("Close menu"), QStringLiteral("admin"),
                                      QStringLiteral("%1 overdue"), QStringLiteral("%1 new")};
        static const SideMenuTexts ru{
            QStringLiteral("Карво"),          QStringLiteral("Поиск"),
            QStringLiteral("Статистика"),     QStringLiteral("Предложения"),
            QStringLiteral("Закрыть меню"),   QStringLiteral("admin"),
            QStringLiteral("просрочено: %1"), QStringLiteral("новых: %1")};
        return language == UiLanguage::russian ? ru : en;
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------

SideMenuStyle SideMenuStyle::fromTheme(const Theme &theme)
{
    const ThemeColors &c = theme.colors();
    SideMenuStyle s;
    s.background = c.surface();
    s.neutralPanel = c.neutralFill;
    s.divider = c.divider;
    return s;
}

SideMenuItemStyle SideMenuItemStyle::fromTheme(const Theme &theme)
{
    const ThemeColors &c = theme.colors();
    SideMenuItemStyle s;
    s.selectedFill = c.selectedFill;
    s.accent = c.accent;
    s.text = c.text;
    s.grey = c.textSecondary;
    s.danger = c.danger;
    s.neutralPanel = c.neutralFill;
    // The press overlay is the text colour at 6% and the tag fill is the accent colour at 12%,
    // both painted over the row's own fill.
    s.pressed = withAlpha(c.text, 0.06);
    s.tagFill = withAlpha(c.accent, 0.12);
    return s;
}

// ---------------------------------------------------------------------------------------------

SideMenuItem::SideMenuItem(int index, QString iconName, const Theme &theme, QWidget *parent)
    : QAbstractButton(parent), _theme(theme), _index(index), _iconName(std::move(iconName)),
      _fillAnimation(new QVariantAnimation(this)), _focus(new KeyboardFocus(this, theme))
{
    // Checkable, so isChecked can carry the selection. Not auto-exclusive, because the menu sets
    // each item's checked state itself.
    setCheckable(true);
    setAutoExclusive(false);
    installButtonAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setObjectName(QStringLiteral("sideMenuItem%1").arg(index));
    _style = SideMenuItemStyle::fromTheme(theme);
    _fill = _restingFill(false);
    _fillAnimation->setDuration(_style.animationMs);
    // Each animation step stores the interpolated colour and repaints. paintEvent draws _fill, not
    // the style's colour, so the fade is what shows.
    connect(_fillAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _fill = v.value<QColor>();
        update();
    });
    connect(&theme, &Theme::changed, this, &SideMenuItem::_applyTheme);
}

void SideMenuItem::_applyTheme()
{
    _style = SideMenuItemStyle::fromTheme(_theme);
    // The fade is stopped before the fill is reset, so a running animation cannot overwrite the
    // new theme's colour on its next step.
    _fillAnimation->stop();
    _fill = _restingFill(isChecked());
    update();
}

QColor SideMenuItem::_restingFill(bool selected) const
{
    if (selected)
        return _style.selectedFill;
    // An unselected item uses the panel colour when it sits on a panel. Otherwise it uses the
    // selected colour at zero alpha, so a fade to or from it changes only the alpha instead of
    // passing through a dark transparent colour.
    return _onPanel ? _style.neutralPanel : withAlpha(_style.selectedFill, 0);
}

void SideMenuItem::setLabel(const QString &label)
{
    if (_label == label)
        return;
    _label = label;
    _updateAccessibleText();
    updateGeometry();
    update();
}

void SideMenuItem::setOnPanel(bool onPanel)
{
    _onPanel = onPanel;
    // The fill jumps to the new resting colour without the fade.
    _fill = _restingFill(isChecked());
    update();
}

void SideMenuItem::setAlert(bool alert)
{
    if (_alert == alert)
        return;
    _alert = alert;
    update();
}

void SideMenuItem::setBadge(const QString &text, bool accentBadge)
{
    // Unchanged text and colour return early, so the repeated setBadge calls from _applyState do
    // not rewrite accessible text or repaint.
    if (_badge == text && _accentBadge == accentBadge)
        return;
    _badge = text;
    _accentBadge = accentBadge;
    _updateAccessibleText();
    update();
}

void SideMenuItem::setTag(const QString &tag)
{
    _tag = tag;
    update();
}

// The empty override keeps a click from toggling the checked state. clicked still fires, but
// isChecked changes only through setSelected.
void SideMenuItem::nextCheckState()
{
    // The menu decides the selection; a click only asks for it.
}

void SideMenuItem::setSelected(bool selected)
{
    // Returns early when unchanged, so a setState that keeps the same section does not restart the
    // fade.
    if (isChecked() == selected)
        return;
    setChecked(selected);
    _fillAnimation->stop();
    // The fade starts from the current colour, which may be mid-fade, so a quick reversal
    // continues from where it is instead of jumping.
    _fillAnimation->setStartValue(_fill);
    _fillAnimation->setEndValue(_restingFill(selected));
    _fillAnimation->start();
    update();
}

void SideMenuItem::_updateAccessibleText()
{
    setAccessibleNameIfChanged(this, _label);
    setAccessibleDescriptionIfChanged(this, _badge);
}

QSize SideMenuItem::sizeHint() const
{
    // The width covers padding on both sides, the icon, the gap and the label at weight 600. Badge
    // and tag are not counted; when present they take width from the label, which paintEvent then
    // elides.
    const QFontMetrics fm(_theme.font(_style.labelSize, 600));
    return {2 * _style.horizontalPadding + _style.iconSize + _style.iconGap +
                fm.horizontalAdvance(_label),
            _style.height};
}

void SideMenuItem::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool selected = isChecked();
    const qreal inset = _focus->inset();
    const QRectF shape = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    p.setPen(Qt::NoPen);
    p.setBrush(_fill);
    p.drawRoundedRect(shape, _style.radius, _style.radius);
    if (isDown()) {
        p.setBrush(_style.pressed);
        p.drawRoundedRect(shape, _style.radius, _style.radius);
    }
    _focus->paintRing(p, QRectF(rect()), _style.radius);

    // Selected wins over alert, so a selected Overdue item is drawn in the accent colour. An
    // invalid QColor stands for "no tint", giving a grey icon and normal text.
    const QColor tint = selected ? _style.accent : _alert ? _style.danger : QColor();
    const QColor iconColor = tint.isValid() ? tint : _style.grey;
    const QColor labelColor = tint.isValid() ? tint : _style.text;

    int x = _style.horizontalPadding;
    MaterialIcons::paint(p, QRectF(x, 0, _style.iconSize, height()), _iconName, iconColor,
                         _style.iconSize);
    x += _style.iconSize + _style.iconGap;

    // Trailing parts from the right edge: the tag, then the badge before it.
    int right = width() - _style.horizontalPadding;
    // The tag is placed flush with the right padding. `right` then moves left by its width plus
    // the trailing gap, so the badge lands just before it.
    if (!_tag.isEmpty()) {
        const QFont tagFont = _theme.font(_style.tagTextSize, QFont::Bold);
        const int w = QFontMetrics(tagFont).horizontalAdvance(_tag) + 2 * _style.tagPadding;
        const QRectF tagRect(right - w, (height() - _style.tagHeight) / 2.0, w, _style.tagHeight);
        p.setPen(Qt::NoPen);
        p.setBrush(_style.tagFill);
        p.drawRoundedRect(tagRect, _style.tagRadius, _style.tagRadius);
        p.setFont(tagFont);
        p.setPen(_style.accent);
        p.drawText(tagRect, Qt::AlignCenter, _tag);
        right -= w + _style.trailingGap;
    }
    if (!_badge.isEmpty()) {
        const QFont badgeFont = _theme.font(_style.badgeTextSize, QFont::Bold);
        // The minimum keeps short counts round. A text up to 8 pixels wide plus 2 × 5 padding gets
        // the minimum 18, and with a radius of 18 / 2 = 9 the badge is a circle; wider counts
        // stretch into a pill.
        const int w =
            std::max(_style.badgeMinWidth,
                     QFontMetrics(badgeFont).horizontalAdvance(_badge) + 2 * _style.badgePadding);
        const QRectF badgeRect(right - w, (height() - _style.badgeHeight) / 2.0, w,
                               _style.badgeHeight);
        p.setPen(Qt::NoPen);
        p.setBrush(_accentBadge ? _style.accent : _style.danger);
        const qreal r = _style.badgeHeight / 2.0;
        p.drawRoundedRect(badgeRect, r, r);
        p.setFont(badgeFont);
        p.setPen(_theme.colors().onAccent);
        p.drawText(badgeRect, Qt::AlignCenter, _badge);
        right -= w + _style.trailingGap;
    }

    const QFont labelFont =
        _theme.font(_style.labelSize, selected ? QFont::DemiBold : QFont::Normal);
    p.setFont(labelFont);
    p.setPen(labelColor);
    // Whatever width is left between icon and trailing parts goes to the label, clamped at zero.
    const QRect labelRect(x, 0, std::max(0, right - x), height());
    p.drawText(labelRect, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(labelFont).elidedText(_label, Qt::ElideRight, labelRect.width()));
}

// ---------------------------------------------------------------------------------------------

SideMenu::SideMenu(Placement placement, const Theme &theme, QString serverHost, QWidget *parent)
    : QWidget(parent), _theme(theme), _placement(placement), _serverHost(std::move(serverHost))
{
    // Each placement gets its own object name, so the drawer and the column can be told apart when
    // both exist.
    setObjectName(placement == Placement::drawer ? QStringLiteral("sideMenuDrawer")
                                                 : QStringLiteral("sideMenu"));
    setAccessibleNameIfChanged(this, QStringLiteral("Karvo"));
    _style = SideMenuStyle::fromTheme(theme);
    setFixedWidth(_style.width);
    // Building comes first, because _setTexts and _applyState walk _items and use _adminBlock and
    // _productName, which _build creates.
    _build();
    _setTexts();
    _applyState();
    connect(&theme, &Theme::changed, this, &SideMenu::_applyTheme);
}

QStringList SideMenu::_labels(UiLanguage language)
{
    if (language == UiLanguage::russian)
        return {QStringLiteral("Задачник"),     QStringLiteral("Канбан"),
                QStringLiteral("Календарь"),    QStringLiteral("Важные"),
                QStringLiteral("Просроченные"), QStringLiteral("Завершённые"),
                QStringLiteral("Записи"),       QStringLiteral("Корзина"),
                QStringLiteral("Настройки")};
    return {QStringLiteral("Tasks"),     QStringLiteral("Kanban"),  QStringLiteral("Calendar"),
            QStringLiteral("Important"), QStringLiteral("Overdue"), QStringLiteral("Completed"),
            QStringLiteral("Notes"),     QStringLiteral("Trash"),   QStringLiteral("Settings")};
}

// Only the Suggestions badge is capped this way; the Overdue badge shows the plain number.
QString SideMenu::cappedCount(int count)
{
    return Badge::countText(count, 100);
}

UiLanguage SideMenu::_language() const
{
    return uiLanguageOf(this);
}

void SideMenu::_build()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(_style.sideMargin, _style.topMargin, _style.sideMargin,
                               _style.bottomMargin);
    column->setSpacing(0);
    _buildHeader(column);
    column->addSpacing(_style.afterHeader);

    if (_placement == Placement::column) {
        // Search exists only in the column placement and sits on a neutral panel even when not
        // selected.
        SideMenuItem *search = _addItem(column, Section::search, QStringLiteral("search"));
        search->setOnPanel(true);
        column->addSpacing(_style.afterSearch);
    }
    // Indexed by section number 0 to 8, so this order must match Section and _labels.
    static const char *const kIcons[] = {
        "calendar_today", "view_column_outlined",  "calendar_month_outlined",
        "star",           "warning_amber_rounded", "check_circle_outline",
        "edit_note",      "delete_outline",        "settings_outlined"};
    // Spacing goes between items only, not before the first.
    for (int index = 0; index <= Section::settings; ++index) {
        if (index > 0)
            column->addSpacing(_style.itemSpacing);
        _addItem(column, index, QString::fromLatin1(kIcons[index]));
    }

    // The admin block is always built; _applyState shows it only when the state says
    // administrator.
    _adminBlock = new QWidget(this);
    auto *admin = new QVBoxLayout(_adminBlock);
    admin->setContentsMargins(0, _style.adminGap, 0, 0);
    admin->setSpacing(0);
    auto *divider = new Divider(_theme, _adminBlock);
    admin->addWidget(divider);
    admin->addSpacing(_style.adminGap);
    const SideMenuTexts &texts = SideMenuTexts::of(_language());
    _adminItem(admin, QStringLiteral("bar_chart_rounded"), Section::statistics, texts.statistics);
    admin->addSpacing(_style.itemSpacing);
    // _state still holds its defaults during construction, so the count here is 0 and no badge is
    // set. _applyState sets the real badge.
    _adminItem(admin, QStringLiteral("lightbulb_outline"), Section::suggestions, texts.suggestions,
               _state.suggestionsCount);
    column->addWidget(_adminBlock);

    column->addStretch(1);
    if (_placement == Placement::column) {
        // Only the column placement has a footer. Its click is forwarded as profileRequested, and
        // no item is selected.
        _footer = new ProfileFooter(_theme, this);
        connect(_footer, &QAbstractButton::clicked, this, &SideMenu::profileRequested);
        column->addWidget(_footer);
    }
}

void SideMenu::_buildHeader(QVBoxLayout *column)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(_style.headerGap);
    row->addWidget(new LogoView(_theme, _style.logoSize, _style.logoRadius, this));
    auto *names = new QVBoxLayout;
    names->setSpacing(0);
    _productName = new QLabel(this);
    _productName->setObjectName(QStringLiteral("productName"));
    _host = new QLabel(_serverHost, this);
    _host->setObjectName(QStringLiteral("serverHost"));
    names->addStretch(1);
    names->addWidget(_productName);
    names->addWidget(_host);
    names->addStretch(1);
    row->addLayout(names, 1);
    if (_placement == Placement::drawer) {
        _close = new IconButton(QStringLiteral("close"), QString(), _theme, this);
        _close->setObjectName(QStringLiteral("closeMenu"));
        const int iconSize = _style.closeIconSize;
        // The padding centres the icon in the circle: (30 - 16) / 2 = 7 on each side, giving a
        // 30-pixel button.
        const int padding = (_style.closeDiameter - iconSize) / 2;
        _close->setStyleFunction([iconSize, padding](const Theme &theme) {
            IconButtonStyle s = IconButtonStyle::fromTheme(theme);
            s.iconSize = iconSize;
            s.padding = padding;
            s.color = theme.colors().text;
            s.background = theme.colors().neutralFill;
            return s;
        });
        connect(_close, &QAbstractButton::clicked, this, &SideMenu::closeRequested);
        row->addWidget(_close, 0, Qt::AlignVCenter);
    }
    column->addLayout(row);
    // The two header labels exist now, so their fonts and colours can be set. _applyTheme skips
    // them while _productName is still null.
    _applyTheme();
}

SideMenuItem *SideMenu::_addItem(QVBoxLayout *column, int index, const QString &iconName)
{
    auto *item = new SideMenuItem(index, iconName, _theme, this);
    // A click only reports the index; the item stays unselected until the home screen passes a new
    // state back.
    connect(item, &QAbstractButton::clicked, this, [this, index] { Q_EMIT selected(index); });
    // The menu filters each item's key presses to handle Up and Down.
    item->installEventFilter(this);
    column->addWidget(item);
    _items.append(item);
    return item;
}

SideMenuItem *SideMenu::_adminItem(QVBoxLayout *column, const QString &iconName, int index,
                                   const QString &label, int badge)
{
    // Admin items are children of _adminBlock, so hiding the block hides them and the arrow keys
    // skip them.
    auto *item = new SideMenuItem(index, iconName, _theme, _adminBlock);
    item->setLabel(label);
    item->setTag(SideMenuTexts::of(_language()).adminTag);
    // A positive count gets a capped, accent-coloured badge; zero or a negative count shows none.
    if (badge > 0)
        item->setBadge(cappedCount(badge), true);
    connect(item, &QAbstractButton::clicked, this, [this, index] { Q_EMIT selected(index); });
    item->installEventFilter(this);
    column->addWidget(item);
    _items.append(item);
    return item;
}

// A linear search over _items that returns the first item with the index, or null when no item has
// it.
SideMenuItem *SideMenu::item(int index) const
{
    for (SideMenuItem *item : _items) {
        if (item->index() == index)
            return item;
    }
    return nullptr;
}

QWidget *SideMenu::profileFooter() const
{
    return _footer;
}

void SideMenu::setState(const SideMenuState &state)
{
    _state = state;
    _applyState();
}

void SideMenu::_applyState()
{
    // Exactly the item whose index matches is selected. An index with no item, such as profile,
    // leaves every item unselected.
    for (SideMenuItem *item : _items)
        item->setSelected(item->index() == _state.selectedIndex);
    if (SideMenuItem *overdue = item(Section::overdue)) {
        const bool any = _state.overdueCount > 0;
        overdue->setAlert(any);
        // Overdue gets the red alert and an uncapped count only while the count is positive; at
        // zero both are cleared.
        overdue->setBadge(any ? QString::number(_state.overdueCount) : QString());
    }
    if (SideMenuItem *suggestions = item(Section::suggestions))
        suggestions->setBadge(
            _state.suggestionsCount > 0 ? cappedCount(_state.suggestionsCount) : QString(), true);
    _adminBlock->setVisible(_state.administrator);
    // The footer exists only in the column placement.
    if (_footer)
        _footer->setUser(_state.userName, _state.subtitle, _state.avatarSeed);
}

void SideMenu::_setTexts()
{
    const UiLanguage language = _language();
    const SideMenuTexts &texts = SideMenuTexts::of(language);
    const QStringList labels = _labels(language);
    for (SideMenuItem *item : _items) {
        const int index = item->index();
        // Indexes 0 to 8 take the shared labels. The search, statistics and suggestions items,
        // numbered above 8, take the menu's own texts.
        if (index >= 0 && index < labels.size())
            item->setLabel(labels.at(index));
        else if (index == Section::search)
            item->setLabel(texts.search);
        else if (index == Section::statistics)
            item->setLabel(texts.statistics);
        else if (index == Section::suggestions)
            item->setLabel(texts.suggestions);
    }
    _productName->setText(texts.productName);
    if (_close) {
        _close->setToolTipText(texts.close);
    }
}

void SideMenu::_applyTheme()
{
    _style = SideMenuStyle::fromTheme(_theme);
    if (_productName) {
        _productName->setFont(_theme.font(_style.productNameSize, 700));
        QPalette name = _productName->palette();
        name.setColor(QPalette::WindowText, _theme.colors().text);
        _productName->setPalette(name);
        _host->setFont(_theme.font(_style.hostSize));
        QPalette host = _host->palette();
        host.setColor(QPalette::WindowText, _theme.colors().textSecondary);
        _host->setPalette(host);
    }
    update();
}

void SideMenu::changeEvent(QEvent *event)
{
    // A locale change relabels every item, the product name and the close tooltip in the new
    // language.
    if (event->type() == QEvent::LocaleChange)
        _setTexts();
    QWidget::changeEvent(event);
}

void SideMenu::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The whole widget is filled with the surface colour, because the layout's margins and gaps
    // are otherwise left unpainted.
    p.fillRect(rect(), _style.background);
}

bool SideMenu::eventFilter(QObject *watched, QEvent *event)
{
    // Up and Down move between the items, as in any list.
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            QList<SideMenuItem *> visible;
            for (SideMenuItem *item : _items) {
                // Items hidden inside the menu, such as the admin items of a non-administrator,
                // are skipped.
                if (item->isVisibleTo(this))
                    visible.append(item);
            }
            const qsizetype at = visible.indexOf(static_cast<SideMenuItem *>(watched));
            if (at >= 0 && !visible.isEmpty()) {
                const qsizetype step = key->key() == Qt::Key_Down ? 1 : -1;
                // The step wraps around. With ten visible items and focus on the first, Up gives
                // (0 - 1 + 10) % 10 = 9, the last item.
                const qsizetype next = (at + step + visible.size()) % visible.size();
                // Returning true consumes the key, so the item itself never sees Up or Down.
                visible.at(next)->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
    }
    // Other events, and arrows on watched objects that are not visible items, go to the default
    // handling.
    return QWidget::eventFilter(watched, event);
}

} // namespace karvo
