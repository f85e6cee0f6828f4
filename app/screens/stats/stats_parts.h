#pragma once

#include "theme/tokens.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <optional>

class QFont;
class QPainter;

namespace karvo {

class AppChip;
class Theme;

// Sizes (logical pixels; font sizes nominal) and colours of the statistics screen.
struct StatsStyle {
    int padding = 16;
    int gridSpacing = 10;
    int sectionGap = 20; // above a section title
    int titleGap = 10;   // below a section title
    int cardRadius = radius::card;
    int cardPadding = 12;
    int iconBox = 36;
    int iconBoxRadius = radius::chip;
    int iconSize = 18;
    int iconGap = 10;
    int sparkWidth = 64;
    int sparkHeight = 32;
    int sparkGap = 8;
    int sparkMinWidth = 24; // narrower than this, the sparkline is left out
    int labelLines = 2;
    int typeRowGap = 12;
    int typeBarGap = 6;
    int typeBarHeight = 6;
    int typeIconSize = 18;
    int signupRowGap = 6;
    int signupDayWidth = 40;
    int signupBarHeight = 14;
    int signupCountWidth = 20;
    int rowGap = 8;
    int errorIconSize = 48;
    int activityRingDiameter = 20;
    double titleSize = 22;
    int titleWeight = 800;
    double sectionTitleSize = 16;
    int sectionTitleWeight = 700;
    double valueSize = 20;
    int valueWeight = 800;
    double labelSize = 10;
    double rowTextSize = 13;
    double smallSize = 11;
    double errorSize = 14;
    qreal tint = 0.12;       // of a card's colour behind its icon
    qreal lineWidth = 1.5;   // of a sparkline
    qreal areaTop = 0.25;    // opacity of a sparkline's area at the top
    qreal areaBottom = 0.02; // and at the bottom

    QColor card;
    QColor text;
    QColor secondary;
    QColor accent;
    QColor error;
    QColor track; // the empty part of a bar

    static StatsStyle fromTheme(const Theme &theme);
};

// Draws the trend line of a card: an area under the values, filled with a vertical gradient of
// the colour, and the line through them. Nothing with fewer than two values.
class SparklinePainter {
public:
    SparklinePainter(QList<double> values, QColor color)
        : values(std::move(values)), color(std::move(color))
    {
    }

    // Point i of n values in a w × h box: x = i ÷ (n − 1) × w, y = h − t × h, where t places
    // the value between the smallest and the largest (0.5 when all are equal).
    static QList<QPointF> points(const QList<double> &values, const QSizeF &size);

    void paint(QPainter &painter, const QSizeF &size) const;
    // Another list object or another colour.
    bool shouldRepaint(const SparklinePainter &old) const;

    QList<double> values;
    QColor color;
};

// A figure: its icon on a tinted square, the value above the label, and a sparkline at the
// right when it has two or more values.
class StatCard : public QWidget {
    Q_OBJECT
public:
    StatCard(QString label, QString iconName, QColor color, const Theme &theme,
             QWidget *parent = nullptr);

    void setValue(const QString &value);
    void setColor(const QColor &color);
    // None hides the sparkline.
    void setSparkline(std::optional<QList<double>> values);

    const QString &label() const { return _label; }
    const QString &value() const { return _value; }
    const QString &iconName() const { return _iconName; }
    const QColor &color() const { return _color; }
    const std::optional<QList<double>> &sparkline() const { return _sparkline; }
    // A sparkline is drawn (two or more values).
    bool showsSparkline() const { return _sparkline && _sparkline->size() >= 2; }
    // The label's lines at the card's width: at most two, the last cut with an ellipsis.
    QStringList labelLines() const;
    // The value as drawn: whole unless even the card without its sparkline is too narrow.
    QString shownValue() const;
    // The width the sparkline gets beside the value, 0 when there is no room for one.
    int sparklineWidth() const;
    // text in at most maxLines lines of width, broken between words only.
    static QStringList wordLines(const QString &text, const QFont &font, int width, int maxLines);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _applyTheme();
    void _updateAccessibleText();
    int _textWidth() const;
    int _fullTextWidth() const;

    const Theme &_theme;
    QString _label;
    QString _value;
    QString _iconName;
    QColor _color;
    std::optional<QList<double>> _sparkline;
    StatsStyle _style;
};

// Cells in two columns, twice as wide as high, 10 apart both ways; as high as its rows need
// (it does not scroll by itself).
class StatsGrid : public QWidget {
    Q_OBJECT
public:
    explicit StatsGrid(QList<QWidget *> cells, QWidget *parent = nullptr);

    const QList<QWidget *> &cells() const { return _cells; }

    // Kept as the grid's fixed height whenever its width changes.
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _place();

    QList<QWidget *> _cells;
    int _spacing = StatsStyle().gridSpacing;
};

// A rounded bar filled to a fraction in a colour, on a faint track.
class StatBar : public QWidget {
    Q_OBJECT
public:
    StatBar(int height, QColor color, const Theme &theme, QWidget *parent = nullptr);

    void setFraction(double fraction);
    double fraction() const { return _fraction; }
    const QColor &color() const { return _color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const Theme &_theme;
    QColor _color;
    double _fraction = 0;
};

// The four period chips; the chip of the current period is filled. It keeps no choice of its
// own: a chip emits `chosen`, and the screen sets the period.
class PeriodSelector : public QWidget {
    Q_OBJECT
public:
    PeriodSelector(const Theme &theme, QWidget *parent = nullptr);

    void setPeriod(const QString &key);
    QString period() const { return _period; }
    // The chip of a period key, or null.
    AppChip *chip(const QString &key) const;

    static QStringList keys();

Q_SIGNALS:
    void chosen(const QString &key);

private:
    QString _period;
    QList<AppChip *> _chips;
};

} // namespace karvo
