#pragma once

#include "utils/clock.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

namespace karvo {

class ClockAnimation;

// One line of text in one colour, cut with an ellipsis where the space ends; while scrolling,
// the whole line drawn from a horizontal offset in a box `scrollingHeight` high.
class MarqueeLine : public QWidget {
public:
    explicit MarqueeLine(QWidget *parent = nullptr);

    QString text() const { return _text; }
    void setText(const QString &text);
    QColor color() const { return _color; }
    void setColor(const QColor &color);
    // The text as drawn while not scrolling.
    QString shownText() const;
    qreal textWidth() const;
    // By how much the text is wider than the line (negative when it fits).
    qreal overflow() const { return textWidth() - width(); }

    bool isScrolling() const { return _scrolling; }
    void setScrolling(bool scrolling);
    // The height of the box while scrolling, in pixels (0: the font's line height).
    void setScrollingHeight(int pixels);
    qreal scroll() const { return _scroll; }
    void setScroll(qreal scroll);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void _dropShaped();

    QString _text;
    // Measured and cut forms of the text, kept until the text or the font changes.
    mutable std::optional<qreal> _textWidth;
    mutable std::optional<QString> _elided;
    mutable int _elidedFor = -1; // the width _elided was cut for
    QColor _color;
    bool _scrolling = false;
    int _scrollingHeight = 0;
    qreal _scroll = 0;
};

// Scrolls a title line sideways once on demand: the first toggle makes the line a scrolling
// one; once it has been laid out and drawn, a title that fits ends the run at once, a longer
// one scrolls linearly to its end over 25 ms per pixel of overflow (2 to 10 s), rests for a
// second and jumps back. A toggle while it runs jumps back at once.
class TitleMarquee : public QObject {
    Q_OBJECT
public:
    static constexpr int kMsPerPixel = 25;
    static constexpr int kMinMs = 2000;
    static constexpr int kMaxMs = 10000;
    static constexpr std::chrono::milliseconds kHold{1000};
    // The scroll duration for an overflow, in milliseconds.
    static int duration(qreal overflowPx);

    // `owner` is the widget whose visibility decides whether the run goes on; `onLineChanged`
    // is called after the line turned scrolling or still (its height changes with it).
    TitleMarquee(Clock &clock, MarqueeLine *line, QWidget *owner);
    ~TitleMarquee() override;

    bool isRunning() const { return _running; }
    void toggle();
    void stop();
    // Ends any run at once and leaves the line still (the line now shows something else).
    void reset();

Q_SIGNALS:
    void lineChanged();

private:
    void _start();
    void _setScrolling(bool scrolling);

    Clock &_clock;
    MarqueeLine *_line;
    QWidget *_owner;
    bool _running = false;
    ClockAnimation *_animation = nullptr;    // present only while the line scrolls
    std::unique_ptr<ClockTimer> _startTimer; // measures the line after the first frame
    std::unique_ptr<ClockTimer> _holdTimer;  // stops the line a while after its end
};

} // namespace karvo
