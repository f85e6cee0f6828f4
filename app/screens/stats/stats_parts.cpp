/*
 * Draws the statistics screen's parts: a card with a tinted icon, a value, a word-wrapped label
 * and an optional sparkline, a two-column grid of cells half as tall as they are wide, a
 * pill-shaped progress bar, and a row of period chips. StatsStyle::fromTheme turns the theme into
 * the colours these widgets paint with. The card re-reads it on Theme::changed, while the bar
 * reads it on every paint. The card's layout flows from one width budget: sparklineWidth is
 * settled first, _textWidth takes what is left, and both shownValue and labelLines fit their text
 * to that width, so painting and these accessors agree.
 */
#include "screens/stats/stats_parts.h"

#include "components/ui/app_chip.h"
#include "components/ui/material_icons.h"
#include "theme/theme.h"

#include <QHBoxLayout>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace karvo {

StatsStyle StatsStyle::fromTheme(const Theme &theme)
{
    const ThemeColors &c = theme.colors();
    StatsStyle s;
    s.card = c.surface();
    s.text = c.text;
    s.secondary = c.textSecondary;
    s.accent = c.accent;
    s.error = c.danger;
    // The bar track uses the divider colour in dark themes and the surfaceContainerHigh role
    // otherwise.
    s.track = c.isDark ? c.divider : c.role(m3::ColorRole::surfaceContainerHigh);
    return s;
}

// --- Sparkline ------------------------------------------------------------------------------

QList<QPointF> SparklinePainter::points(const QList<double> &values, const QSizeF &size)
{
    QList<QPointF> out;
    const qsizetype n = values.size();
    // A trend needs at least two values; with fewer, no points are returned and paint draws
    // nothing.
    if (n < 2)
        return out;
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    const double min = *lo, max = *hi;
    const double w = size.width(), h = size.height();
    for (qsizetype i = 0; i < n; ++i) {
        // When all values are equal, t is 0.5 and the line runs at mid-height, which also avoids
        // dividing by zero. For values {2, 4, 6} in a 100×40 box, the points are (0, 40), (50, 20)
        // and (100, 0).
        const double t = max == min ? 0.5 : (values[i] - min) / (max - min);
        // The y value is flipped because Qt's y grows downward, so the largest value touches the
        // top edge.
        out.append(QPointF(double(i) / double(n - 1) * w, h - t * h));
    }
    return out;
}

void SparklinePainter::paint(QPainter &painter, const QSizeF &size) const
{
    const QList<QPointF> p = points(values, size);
    if (p.isEmpty())
        return;
    // A default-built StatsStyle is enough here: only its line width and area alphas are read, and
    // the colour comes from the painter's own color.
    const StatsStyle style;
    const double w = size.width(), h = size.height();

    // The area starts at the bottom-left, follows the points and closes at the bottom-right, so
    // the fill covers everything under the line.
    QPainterPath area(QPointF(0, h));
    for (const QPointF &point : p)
        area.lineTo(point);
    area.lineTo(QPointF(w, h));
    area.closeSubpath();
    QLinearGradient fill(QPointF(0, 0), QPointF(0, h));
    fill.setColorAt(0, withAlpha(color, style.areaTop));
    fill.setColorAt(1, withAlpha(color, style.areaBottom));
    painter.fillPath(area, fill);

    QPainterPath line(p.first());
    for (qsizetype i = 1; i < p.size(); ++i)
        line.lineTo(p[i]);
    painter.strokePath(line,
                       QPen(color, style.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

bool SparklinePainter::shouldRepaint(const SparklinePainter &old) const
{
    // The check compares the data pointer and the size, not the contents, so an equal list with
    // its own buffer still counts as a change.
    return values.constData() != old.values.constData() || values.size() != old.values.size() ||
           color != old.color;
}

// --- Stat card ------------------------------------------------------------------------------

StatCard::StatCard(QString label, QString iconName, QColor color, const Theme &theme,
                   QWidget *parent)
    : QWidget(parent), _theme(theme), _label(std::move(label)), _iconName(std::move(iconName)),
      _color(std::move(color))
{
    // A translucent background lets the parent show through outside the rounded corners painted
    // below.
    setAttribute(Qt::WA_TranslucentBackground);
    connect(&theme, &Theme::changed, this, &StatCard::_applyTheme);
    _applyTheme();
    _updateAccessibleText();
}

void StatCard::_applyTheme()
{
    // The style is cached because the width methods and paintEvent all read its sizes.
    _style = StatsStyle::fromTheme(_theme);
    update();
}

void StatCard::setValue(const QString &value)
{
    _value = value;
    _updateAccessibleText();
    update();
}

void StatCard::setColor(const QColor &color)
{
    _color = color;
    update();
}

void StatCard::setSparkline(std::optional<QList<double>> values)
{
    _sparkline = std::move(values);
    update();
}

void StatCard::_updateAccessibleText()
{
    setAccessibleName(_label);
    setAccessibleDescription(_value);
}

int StatCard::_fullTextWidth() const
{
    // This is the room right of the icon: the width minus the padding on both sides, the icon box
    // and the gap. It is kept at least 1 so eliding never gets a zero or negative width.
    return std::max(1, width() - 2 * _style.cardPadding - _style.iconBox - _style.iconGap);
}

int StatCard::sparklineWidth() const
{
    if (!showsSparkline())
        return 0;
    // The value and the label's words come first: on a narrow card the sparkline gives way,
    // and goes when too little of it would be left to read a trend.
    const QFontMetrics vm(_theme.font(_style.valueSize, _style.valueWeight));
    const QFontMetrics lm(_theme.font(_style.labelSize));
    // The label wraps by words, so it needs only its longest word to fit; the value needs its
    // whole text.
    int needed = vm.horizontalAdvance(_value);
    for (const QString &word : _label.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        needed = std::max(needed, lm.horizontalAdvance(word));
    // A few pixels over the advance: eliding measures a bold figure a little wider.
    const int spare = _fullTextWidth() - needed - 4 - _style.sparkGap;
    const int w = std::min(_style.sparkWidth, spare);
    // The sparkline is capped at sparkWidth and dropped entirely below sparkMinWidth. For example,
    // a spare width of 30 with a minimum of 40 gives 0.
    return w < _style.sparkMinWidth ? 0 : w;
}

int StatCard::_textWidth() const
{
    const int spark = sparklineWidth();
    // The text gives up the sparkline's width plus its gap only when a sparkline is shown.
    return std::max(1, _fullTextWidth() - (spark > 0 ? spark + _style.sparkGap : 0));
}

QString StatCard::shownValue() const
{
    const QFontMetrics vm(_theme.font(_style.valueSize, _style.valueWeight));
    return vm.elidedText(_value, Qt::ElideRight, _textWidth());
}

QStringList StatCard::labelLines() const
{
    // The label wraps at the same width as the value, to at most _style.labelLines lines.
    return wordLines(_label, _theme.font(_style.labelSize), _textWidth(), _style.labelLines);
}

QStringList StatCard::wordLines(const QString &text, const QFont &font, int width, int maxLines)
{
    // Lines break between words only: a word cut in two ("Активн/ых") reads as two words.
    // A word wider than the line, and the rest past the last line, end in an ellipsis.
    const QFontMetrics metrics(font);
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString candidate = line.isEmpty() ? words[i] : line + QLatin1Char(' ') + words[i];
        // The first word of a line is always taken even if it is too wide, so a line is never
        // empty; the elide pass below cuts it down.
        if (line.isEmpty() || metrics.horizontalAdvance(candidate) <= width) {
            line = candidate;
            continue;
        }
        lines.append(line);
        line = words[i];
        // Example: "Active tasks today" with maxLines 2, where "today" does not fit. "Active
        // tasks" is pushed, the count reaches 1, and "today" plus any further words become the
        // last line.
        if (maxLines > 0 && lines.size() == maxLines - 1) {
            // The last line takes the rest.
            line = words.mid(i).join(QLatin1Char(' '));
            break;
        }
    }
    if (!line.isEmpty())
        lines.append(line);
    // Only lines still wider than the width are elided, so lines that fit keep their full text.
    for (QString &l : lines) {
        if (metrics.horizontalAdvance(l) > width)
            l = metrics.elidedText(l, Qt::ElideRight, std::max(width, 1));
    }
    return lines;
}

QSize StatCard::minimumSizeHint() const
{
    // A zero minimum lets layouts shrink the card as far as they like; the text elides and the
    // sparkline drops out instead of overflowing.
    return {0, 0};
}

void StatCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), _style.cardRadius, _style.cardRadius);
    p.fillPath(shape, _style.card);
    // Clipping to the rounded shape keeps the icon box, the text and the sparkline from painting
    // past the corners.
    p.setClipPath(shape);

    const qreal cy = height() / 2.0;
    const QRectF iconBox(_style.cardPadding, cy - _style.iconBox / 2.0, _style.iconBox,
                         _style.iconBox);
    QPainterPath box;
    box.addRoundedRect(iconBox, _style.iconBoxRadius, _style.iconBoxRadius);
    p.fillPath(box, withAlpha(_color, _style.tint));
    MaterialIcons::paint(p, iconBox, _iconName, _color, _style.iconSize);

    const QFont valueFont = _theme.font(_style.valueSize, _style.valueWeight);
    const QFont labelFont = _theme.font(_style.labelSize);
    const QFontMetrics vm(valueFont), lm(labelFont);
    const QStringList lines = labelLines();
    // The value and the label lines form one block, centred on cy like the icon.
    const int textHeight = vm.height() + int(lines.size()) * lm.height();
    const qreal x = iconBox.right() + _style.iconGap;
    const int textWidth = _textWidth();
    qreal y = cy - textHeight / 2.0;
    p.setFont(valueFont);
    p.setPen(_color);
    p.drawText(QRectF(x, y, textWidth, vm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               shownValue());
    y += vm.height();
    p.setFont(labelFont);
    p.setPen(_style.secondary);
    for (const QString &line : lines) {
        p.drawText(QRectF(x, y, textWidth, lm.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lm.height();
    }

    // sparklineWidth returns 0 when showsSparkline is false, so this branch runs only when a
    // sparkline is to be drawn. The translate puts the painter's origin at the sparkline's
    // top-left, flush with the right padding, and restore undoes it.
    if (const int sparkWidth = sparklineWidth(); sparkWidth > 0) {
        p.save();
        p.translate(width() - _style.cardPadding - sparkWidth, cy - _style.sparkHeight / 2.0);
        SparklinePainter(*_sparkline, _color).paint(p, QSizeF(sparkWidth, _style.sparkHeight));
        p.restore();
    }
}

// --- Grid -----------------------------------------------------------------------------------

StatsGrid::StatsGrid(QList<QWidget *> cells, QWidget *parent)
    : QWidget(parent), _cells(std::move(cells))
{
    // The grid places its cells by hand in _place, with no layout, so it only takes them as
    // children.
    for (QWidget *cell : _cells)
        cell->setParent(this);
    setFixedHeight(heightForWidth(sizeHint().width()));
}

int StatsGrid::heightForWidth(int width) const
{
    // The rows are the cell count halved and rounded up, so 5 cells make 3 rows with the last cell
    // alone on the left.
    const int rows = int((_cells.size() + 1) / 2);
    if (rows == 0)
        return 0;
    const int cellWidth = std::max(0, (width - _spacing) / 2);
    // Cells are twice as wide as they are tall. For a width of 400 with a spacing of 12, the cells
    // are 194×97, and 3 rows give 3·97 + 2·12 = 315.
    return rows * (cellWidth / 2) + (rows - 1) * _spacing;
}

QSize StatsGrid::sizeHint() const
{
    const int w = 400;
    return {w, heightForWidth(w)};
}

QSize StatsGrid::minimumSizeHint() const
{
    // Reporting the current height as the minimum stops layouts from squeezing the grid below the
    // height its width demands.
    return {0, height()};
}

void StatsGrid::resizeEvent(QResizeEvent *)
{
    // The height follows the width; the surrounding layouts take it as a fixed height.
    const int h = heightForWidth(width());
    // setFixedHeight runs only on a real change, so the resize it triggers does not set the height
    // again.
    if (height() != h)
        setFixedHeight(h);
    _place();
}

void StatsGrid::_place()
{
    const int cellWidth = std::max(0, (width() - _spacing) / 2);
    const int cellHeight = cellWidth / 2;
    for (int i = 0; i < _cells.size(); ++i) {
        const int row = i / 2, col = i % 2;
        // Column 0 starts at x 0 and column 1 starts one cell width plus one spacing to the right.
        _cells[i]->setGeometry(col * (cellWidth + _spacing), row * (cellHeight + _spacing),
                               cellWidth, cellHeight);
    }
}

// --- Bar ------------------------------------------------------------------------------------

StatBar::StatBar(int height, QColor color, const Theme &theme, QWidget *parent)
    : QWidget(parent), _theme(theme), _color(std::move(color))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The track colour is read from the theme on each paint, so a theme change needs only a
    // repaint.
    connect(&theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

void StatBar::setFraction(double fraction)
{
    // Out-of-range input is clamped: 1.3 draws a full bar and -0.2 an empty one.
    _fraction = std::clamp(fraction, 0.0, 1.0);
    update();
}

void StatBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // A radius of half the height gives both the track and the fill round ends.
    const qreal r = height() / 2.0;
    p.setBrush(StatsStyle::fromTheme(_theme).track);
    p.drawRoundedRect(QRectF(rect()), r, r);
    if (_fraction > 0) {
        p.setBrush(_color);
        p.drawRoundedRect(QRectF(0, 0, width() * _fraction, height()), r, r);
    }
}

// --- Period selector ------------------------------------------------------------------------

QStringList PeriodSelector::keys()
{
    // The order here matches the labels in the constructor and the index of _chips; setPeriod and
    // chip rely on that.
    return {QStringLiteral("day"), QStringLiteral("week"), QStringLiteral("month"),
            QStringLiteral("year")};
}

PeriodSelector::PeriodSelector(const Theme &theme, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // The chip labels are fixed strings, paired by index with keys().
    const QStringList labels{QStringLiteral("День"), QStringLiteral("Нед"), QStringLiteral("Мес"),
                             QStringLiteral("Год")};
    const QStringList k = keys();
    for (int i = 0; i < k.size(); ++i) {
        auto *chip = new AppChip(labels[i], theme, this);
        chip->setObjectName(QStringLiteral("period_") + k[i]);
        chip->setStyleFunction([](const Theme &t) {
            ChipStyle s = ChipStyle::fromTheme(t);
            s.height = 28;
            s.radius = 8;
            s.horizontalPadding = 10;
            s.fontSize = 12;
            s.selectedFontWeight = 600;
            return s;
        });
        // A click only emits chosen with the chip's key; the selection changes only when setPeriod
        // is called.
        connect(chip, &QAbstractButton::clicked, this, [this, key = k[i]] { Q_EMIT chosen(key); });
        row->addWidget(chip);
        _chips.append(chip);
    }
}

void PeriodSelector::setPeriod(const QString &key)
{
    // A key outside keys() leaves every chip unselected.
    _period = key;
    const QStringList k = keys();
    for (int i = 0; i < _chips.size(); ++i)
        _chips[i]->setSelected(k[i] == key);
}

AppChip *PeriodSelector::chip(const QString &key) const
{
    const qsizetype i = keys().indexOf(key);
    // A key outside keys() gives nullptr.
    return i < 0 ? nullptr : _chips[i];
}

} // namespace karvo
