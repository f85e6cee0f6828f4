#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

namespace karvo {

class Theme;

struct BadgeStyle {
    int height = 18;
    int minWidth = 18;
    int horizontalPadding = 5;
    double fontSize = 10;
    int fontWeight = 700;
    QColor background;
    QColor foreground;

    static BadgeStyle fromTheme(const Theme &theme); // red with white text
    static BadgeStyle accent(const Theme &theme);
};

// A small pill with a count (or any short text). With a cap, counts of `cap` and more read
// "<cap-1>+" ("99+").
class Badge : public QWidget {
    Q_OBJECT
public:
    explicit Badge(const Theme &theme, QWidget *parent = nullptr);

    void setCount(int count, int cap = 0);
    void setText(const QString &text);
    QString text() const { return _text; }
    void setStyleFunction(std::function<BadgeStyle(const Theme &)> fn);

    // "99+" for count ≥ cap when cap > 0, the count in full otherwise.
    static QString countText(int count, int cap);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _applyTheme();

    const Theme &_theme;
    std::function<BadgeStyle(const Theme &)> _styleFn;
    BadgeStyle _style;
    QString _text;
};

struct DividerStyle {
    int thickness = 1;
    int inset = 0;
    QColor color;

    static DividerStyle fromTheme(const Theme &theme);
};

// A thin horizontal line.
class Divider : public QWidget {
    Q_OBJECT
public:
    explicit Divider(const Theme &theme, QWidget *parent = nullptr);
    void setStyleFunction(std::function<DividerStyle(const Theme &)> fn);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _applyTheme();

    const Theme &_theme;
    std::function<DividerStyle(const Theme &)> _styleFn;
    DividerStyle _style;
};

} // namespace karvo
