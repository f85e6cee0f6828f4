/*
 * Builds grouped settings from three pieces: a heading label, a rounded card that stacks rows with
 * inset dividers between them, and a section widget that puts the heading above the card. The
 * title and the card restyle themselves from the theme on each theme change. The card counts its
 * rows, so addRow puts a divider before every row but the first. clearRows empties the layout and
 * resets that count.
 */
#include "components/ui/section_card.h"

#include "components/ui/badge.h"
#include "theme/theme.h"

#include <QVBoxLayout>

namespace karvo {

SectionCardStyle SectionCardStyle::fromTheme(const Theme &theme)
{
    const ThemeColors &c = theme.colors();
    SectionCardStyle s;
    s.background = c.groupFill;
    s.title = c.textSecondary;
    return s;
}

SectionTitle::SectionTitle(const QString &text, const Theme &theme, QWidget *parent)
    : QLabel(text, parent), _theme(theme)
{
    setWordWrap(true);
    connect(&_theme, &Theme::changed, this, &SectionTitle::_applyTheme);
    _applyTheme();
}

void SectionTitle::_applyTheme()
{
    // The title takes only the theme defaults; it has no style function to override them.
    const SectionCardStyle s = SectionCardStyle::fromTheme(_theme);
    setFont(_theme.font(s.titleSize, s.titleWeight));
    QPalette p = palette();
    p.setColor(QPalette::WindowText, s.title);
    setPalette(p);
    setContentsMargins(4, 0, 4, 0);
}

SectionCard::SectionCard(const Theme &theme, QWidget *parent)
    : RoundedPanel(parent), _theme(theme), _column(new QVBoxLayout(this))
{
    _column->setContentsMargins(0, 4, 0, 4);
    _column->setSpacing(0);
    connect(&_theme, &Theme::changed, this, &SectionCard::_applyTheme);
    _applyTheme();
}

void SectionCard::_applyTheme()
{
    const SectionCardStyle s = SectionCardStyle::fromTheme(_theme);
    setFill(s.background);
    setRadius(s.radius);
}

void SectionCard::addRow(QWidget *row)
{
    if (_rows > 0) {
        auto *line = new Divider(_theme, this);
        // The divider keeps its own theme defaults but is inset by the card style's dividerInset.
        line->setStyleFunction([](const Theme &t) {
            DividerStyle s = DividerStyle::fromTheme(t);
            s.inset = SectionCardStyle::fromTheme(t).dividerInset;
            return s;
        });
        _column->addWidget(line);
    }
    // Reparenting makes the card own the row, so clearRows or the card's destruction deletes it.
    row->setParent(this);
    _column->addWidget(row);
    ++_rows;
}

void SectionCard::clearRows()
{
    // Taking item 0 until null removes dividers and rows alike. Hiding each widget takes it off
    // screen at once, because deleteLater deletes it only once control returns to the event loop.
    while (QLayoutItem *item = _column->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    _rows = 0;
}

SettingsSection::SettingsSection(const QString &title, const Theme &theme, QWidget *parent)
    : QWidget(parent), _title(new SectionTitle(title, theme, this)),
      _card(new SectionCard(theme, this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The gap comes from the default style's value, is set once, and does not follow theme
    // changes.
    column->setSpacing(SectionCardStyle().titleBottomGap);
    column->addWidget(_title);
    column->addWidget(_card);
}

} // namespace karvo
