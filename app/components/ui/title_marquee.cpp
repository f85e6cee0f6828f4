/*
 * Draws a single-line title that is elided when it does not fit and, on demand, scrolls sideways
 * to show its hidden end. MarqueeLine caches the text's measured width and its elided form,
 * dropping both when the text or font changes, and in scrolling mode draws the whole text shifted
 * left by its scroll offset. TitleMarquee drives one line with timers and an animation from a
 * Clock: toggle switches the line to scrolling, measures its overflow on a zero-delay timer,
 * animates the offset from 0 to the overflow, holds, and then stops. Every switch between still
 * and scrolling emits lineChanged.
 */
#include "components/ui/title_marquee.h"

#include "components/ui/clock_animation.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace karvo {

// --- MarqueeLine ---

MarqueeLine::MarqueeLine(QWidget *parent) : QWidget(parent)
{
    // The line takes any width its layout offers but keeps the height sizeHint gives.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MarqueeLine::setText(const QString &text)
{
    // Setting the same text keeps the cached width and elided form.
    if (text == _text)
        return;
    _text = text;
    _dropShaped();
    updateGeometry();
    update();
}

void MarqueeLine::_dropShaped()
{
    _textWidth.reset();
    _elided.reset();
}

void MarqueeLine::setColor(const QColor &color)
{
    if (color == _color)
        return;
    _color = color;
    update();
}

QString MarqueeLine::shownText() const
{
    // Shaping a long title to cut it costs more than drawing it: cut once per text, font
    // and width.
    if (!_elided || _elidedFor != width()) {
        // Cut for the current width with the current font; a font change clears the cache through
        // changeEvent.
        _elided = fontMetrics().elidedText(_text, Qt::ElideRight, width());
        _elidedFor = width();
    }
    return *_elided;
}

qreal MarqueeLine::textWidth() const
{
    // Measured lazily with fractional metrics, so the overflow used for scrolling is not rounded.
    if (!_textWidth)
        _textWidth = QFontMetricsF(font()).horizontalAdvance(_text);
    return *_textWidth;
}

void MarqueeLine::changeEvent(QEvent *event)
{
    // Both caches depend on the font, so a new font must drop them before the next paint or size
    // query.
    if (event->type() == QEvent::FontChange)
        _dropShaped();
    QWidget::changeEvent(event);
}

void MarqueeLine::setScrolling(bool scrolling)
{
    if (scrolling == _scrolling)
        return;
    _scrolling = scrolling;
    // Switching modes can change the height, so the layout must ask for sizeHint again.
    updateGeometry();
    update();
}

void MarqueeLine::setScrollingHeight(int pixels)
{
    _scrollingHeight = pixels;
    // The scrolling height only affects the size hint while scrolling, so a still line needs no
    // relayout.
    if (_scrolling)
        updateGeometry();
}

void MarqueeLine::setScroll(qreal scroll)
{
    _scroll = scroll;
    update();
}

QSize MarqueeLine::sizeHint() const
{
    const int lineHeight = fontMetrics().height();
    const int height = _scrolling && _scrollingHeight > 0 ? _scrollingHeight : lineHeight;
    // The preferred width is the whole text, rounded up; minimumSizeHint lets the layout shrink it
    // to 0, where it is elided.
    return {int(std::ceil(textWidth())), height};
}

QSize MarqueeLine::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void MarqueeLine::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(_color);
    if (!_scrolling) {
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
        return;
    }
    p.setClipRect(rect());
    // The drawing box is at least as wide as the full text, plus a pixel for rounding, so no part
    // is cut by the box; the clip keeps it inside the widget.
    const qreal w = std::max<qreal>(width(), textWidth()) + 1;
    p.drawText(QRectF(-_scroll, 0, w, height()), Qt::AlignLeft | Qt::AlignVCenter, _text);
}

// --- TitleMarquee ---

int TitleMarquee::duration(qreal overflowPx)
{
    // Example: 120 px of overflow gives 3000 ms; 40 px gives 1000, raised to 2000; 500 px gives
    // 12500, lowered to 10000.
    const qint64 ms = qint64(std::trunc(overflowPx * kMsPerPixel));
    return int(std::clamp<qint64>(ms, kMinMs, kMaxMs));
}

TitleMarquee::TitleMarquee(Clock &clock, MarqueeLine *line, QWidget *owner)
    : QObject(owner), _clock(clock), _line(line), _owner(owner)
{
}

TitleMarquee::~TitleMarquee() = default;

void TitleMarquee::toggle()
{
    if (_running) {
        stop();
        return;
    }
    _running = true;
    _setScrolling(true);
    // Measure once the scrolling line has been laid out and drawn.
    _startTimer = _clock.singleShot(std::chrono::milliseconds(0), [this] { _start(); });
}

void TitleMarquee::_start()
{
    // Only a shown line that has been laid out can measure its overflow.
    if (!_owner->isVisible() || !_running || _line->width() <= 0)
        return;
    const qreal overflow = _line->overflow();
    // A title that fits ends the run at once and returns the line to its still form.
    if (overflow <= 0) {
        _running = false;
        _setScrolling(false);
        return;
    }
    // Any earlier animation and pending hold are dropped before a new run.
    delete _animation;
    _holdTimer.reset();
    _animation = new ClockAnimation(_clock, this);
    connect(_animation, &ClockAnimation::valueChanged, this,
            [this, overflow](qreal value) { _line->setScroll(value * overflow); });
    connect(_animation, &ClockAnimation::finished, this, [this] {
        _holdTimer = _clock.singleShot(kHold, [this] {
            if (_owner->isVisible() && _running)
                stop();
        });
    });
    _animation->start(0, 1, std::chrono::milliseconds(duration(overflow)));
}

void TitleMarquee::stop()
{
    _startTimer.reset();
    _holdTimer.reset();
    delete _animation;
    _animation = nullptr;
    _line->setScroll(0);
    // While the owner is hidden, the run stays marked running and the line keeps its scrolling
    // form; reset clears both whatever the visibility.
    if (_owner->isVisible()) {
        _running = false;
        _setScrolling(false);
    }
}

void TitleMarquee::reset()
{
    stop();
    _running = false;
    _setScrolling(false);
}

void TitleMarquee::_setScrolling(bool scrolling)
{
    // lineChanged fires only on a real switch, so repeated stops emit nothing.
    if (scrolling == _line->isScrolling())
        return;
    _line->setScrolling(scrolling);
    Q_EMIT lineChanged();
}

} // namespace karvo
