/*
 * Shows short messages as a rounded panel centred at the bottom of a window, one per window at a
 * time. showMessage dismisses any message that current finds among the window's direct children,
 * then creates a new bar parented to the window. The bar watches the window's resizes and the
 * theme's changes to re-place and repaint itself. A single-shot timer, or a click on the bar,
 * calls dismiss, which detaches and deletes it.
 */
#include "components/ui/snackbar.h"

#include "theme/theme.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace karvo {

SnackbarStyle SnackbarStyle::fromTheme(const Theme &theme)
{
    const ThemeColors &c = theme.colors();
    SnackbarStyle s;
    // Inverse colours stand out from both light and dark windows.
    s.background = c.role(m3::ColorRole::inverseSurface);
    // fromTheme fills only the two colours; sizes, padding and duration keep the struct's
    // defaults.
    s.foreground = c.role(m3::ColorRole::inverseOnSurface);
    return s;
}

Snackbar *Snackbar::current(const QWidget *context)
{
    if (!context)
        return nullptr;
    // Only direct children of the top-level window are searched, so a detached bar is never found.
    return context->window()->findChild<Snackbar *>(QString(), Qt::FindDirectChildrenOnly);
}

Snackbar *Snackbar::showMessage(QWidget *context, const QString &message, const Theme &theme)
{
    if (!context)
        return nullptr;
    // Any older message goes first, so the window never holds two bars at once.
    if (Snackbar *previous = current(context))
        previous->dismiss();
    auto *bar = new Snackbar(context->window(), message, theme);
    // The base-class show is called explicitly; raise then puts the bar above the window's other
    // children.
    bar->QWidget::show();
    bar->raise();
    return bar;
}

Snackbar::Snackbar(QWidget *window, const QString &message, const Theme &theme)
    : QWidget(window), _theme(theme), _style(SnackbarStyle::fromTheme(theme)), _message(message),
      _timer(new QTimer(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(message);
    setAccessibleDescription(message);
    // The window's resize events reach eventFilter, which keeps the bar centred at the bottom.
    window->installEventFilter(this);
    _timer->setSingleShot(true);
    connect(_timer, &QTimer::timeout, this, &Snackbar::dismiss);
    // The duration is read once here; a later theme change restyles the bar but does not restart
    // the timer.
    _timer->start(_style.durationMs);
    connect(&theme, &Theme::changed, this, [this] {
        _style = SnackbarStyle::fromTheme(_theme);
        _place();
        update();
    });
    _place();
}

void Snackbar::dismiss()
{
    hide();
    // Detaching at once, before the deferred delete, removes the bar from current's search, so a
    // message shown right after never finds and dismisses this bar again.
    setParent(nullptr);
    deleteLater();
}

void Snackbar::_place()
{
    QWidget *window = parentWidget();
    if (!window)
        return;
    const QFont font = _theme.font(_style.fontSize);
    const QFontMetrics fm(font);
    // Example: with maxWidth 560 and a window 400 wide, the bar may be at most 400 minus both
    // margins wide.
    const int maxWidth = std::min(_style.maxWidth, window->width() - 2 * _style.margin);
    const int textWidth = maxWidth - 2 * _style.horizontalPadding;
    const QRect textRect =
        fm.boundingRect(QRect(0, 0, std::max(10, textWidth), 10000), Qt::TextWordWrap, _message);
    // Short texts shrink the bar to their width plus padding; long ones wrap within maxWidth.
    const int w = std::min(maxWidth, textRect.width() + 2 * _style.horizontalPadding);
    const int h = textRect.height() + 2 * _style.verticalPadding;
    setGeometry((window->width() - w) / 2, window->height() - h - _style.margin, w, h);
}

bool Snackbar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        _place();
    return QWidget::eventFilter(watched, event);
}

void Snackbar::mousePressEvent(QMouseEvent *)
{
    dismiss();
}

void Snackbar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), _style.radius, _style.radius);
    p.fillPath(path, _style.background);
    p.setFont(_theme.font(_style.fontSize));
    p.setPen(_style.foreground);
    p.drawText(rect().adjusted(_style.horizontalPadding, _style.verticalPadding,
                               -_style.horizontalPadding, -_style.verticalPadding),
               Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, _message);
}

} // namespace karvo
