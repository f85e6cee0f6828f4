/*
 * Builds a section body as one column: the top-bar layout, then three pages that each take stretch
 * 1 (the scroll area holding the LazyList, the empty state and the spinner). setMode shows one
 * page and hides the other two, and since hidden widgets take no room in a layout, the shown page
 * gets all the height under the bar. A theme change restyles the empty text and makes the list
 * measure its rows again.
 */
#include "components/lazy_list_page.h"

#include "components/ui/icon.h"
#include "components/ui/progress_ring.h"
#include "components/ui/scroll_area.h"
#include "theme/theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace karvo {

LazyListPage::LazyListPage(const Theme &theme, LazyList::Create create, LazyList::Bind bind,
                           QWidget *parent)
    : QWidget(parent), _theme(theme)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _topBar = new QVBoxLayout;
    _topBar->setContentsMargins(0, 0, 0, 0);
    _topBar->setSpacing(0);
    column->addLayout(_topBar);

    _scroll = new ScrollArea(this);
    auto *content = new QWidget;
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    _list = new LazyList(std::move(create), std::move(bind), content);
    contentColumn->addWidget(_list);
    // The stretch takes whatever height the content widget has beyond the list, keeping the list
    // at the top.
    contentColumn->addStretch(1);
    _scroll->setWidget(content);
    // The window's background shows through (setWidget turns the fill on).
    content->setAutoFillBackground(false);
    // The viewport fills its own background too unless turned off here.
    _scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(_scroll, 1);

    _emptyBox = new QWidget(this);
    auto *empty = new QVBoxLayout(_emptyBox);
    empty->setContentsMargins(16, 0, 16, 0);
    empty->setSpacing(0);
    empty->addStretch(1);
    _emptyIcon = new Icon(QString(), kEmptyIconSize, theme, _emptyBox);
    empty->addWidget(_emptyIcon, 0, Qt::AlignHCenter);
    empty->addSpacing(kEmptyGap);
    _emptyText = new QLabel(_emptyBox);
    _emptyText->setAlignment(Qt::AlignHCenter);
    _emptyText->setWordWrap(true);
    empty->addWidget(_emptyText);
    empty->addStretch(1);
    column->addWidget(_emptyBox, 1);

    _spinnerBox = new QWidget(this);
    auto *spin = new QVBoxLayout(_spinnerBox);
    _spinner = new ProgressRing(theme, _spinnerBox);
    spin->addWidget(_spinner, 0, Qt::AlignCenter);
    column->addWidget(_spinnerBox, 1);

    _applyTheme();
    connect(&theme, &Theme::changed, this, [this] {
        _applyTheme();
        // Heights measured under the old fonts would be stale, so the list forgets them and lays
        // out again.
        _list->remeasure();
    });
    // Every page starts visible, so this hides the empty and spinner pages.
    setMode(Mode::list);
}

void LazyListPage::setEmptyState(const QString &iconName, const QColor &iconColor,
                                 const QString &text)
{
    _emptyIcon->setName(iconName);
    // An empty icon name hides the icon; the gap above the text stays.
    _emptyIcon->setVisible(!iconName.isEmpty());
    _emptyIcon->setColor(iconColor);
    _emptyText->setText(text);
}

void LazyListPage::setMode(Mode mode)
{
    _mode = mode;
    _scroll->setVisible(mode == Mode::list);
    _emptyBox->setVisible(mode == Mode::empty);
    _spinnerBox->setVisible(mode == Mode::spinner);
}

void LazyListPage::_applyTheme()
{
    _emptyText->setFont(_theme.font(kEmptyTextSize));
    QPalette palette = _emptyText->palette();
    palette.setColor(QPalette::WindowText, _theme.colors().textSecondary);
    _emptyText->setPalette(palette);
}

} // namespace karvo
