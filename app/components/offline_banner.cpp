/*
 * Draws and shows the offline line from what SyncService reports. _onStateChanged runs at
 * construction and on every stateChanged: it arms a clock timer for whatever is left of kGrace
 * since downSince, then calls _refresh. _refresh, also run by that timer, decides from
 * suppression, downSince and the clock whether the banner is wanted, caches the next attempt time
 * for painting, rebuilds the accessible name and repaints. The style is rebuilt from the theme on
 * each change and fixes the widget's height.
 */
#include "components/offline_banner.h"

#include "components/ui/material_icons.h"
#include "components/ui/ui_language.h"
#include "services/sync_service.h"
#include "theme/theme.h"

#include <QEvent>
#include <QPainter>

namespace karvo {

OfflineBannerStyle OfflineBannerStyle::fromTheme(const Theme &theme)
{
    const ThemeColors &c = theme.colors();
    OfflineBannerStyle s;
    // For example, if theme.textSize(13) gives 20 the height is 34; a text size of 13 gives 27,
    // which is raised to 28.
    s.height = qMax(28, theme.textSize(13) + 14);
    s.background = c.role(m3::ColorRole::surfaceContainerHighest);
    s.foreground = c.role(m3::ColorRole::onSurfaceVariant);
    s.secondary = c.textSecondary;
    return s;
}

OfflineBanner::OfflineBanner(SyncService &sync, const Theme &theme, Clock &clock, QWidget *parent)
    : QWidget(parent), _sync(sync), _theme(theme), _clock(clock)
{
    setObjectName(QStringLiteral("offlineBanner"));
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _applyTheme();
    connect(&_theme, &Theme::changed, this, &OfflineBanner::_applyTheme);
    connect(&_sync, &SyncService::stateChanged, this, &OfflineBanner::_onStateChanged);
    // _refresh calls setVisible only when wantedness changes and _wanted starts false, so the
    // banner has to be hidden here or it would stay visible while not wanted.
    setVisible(false);
    _onStateChanged();
}

OfflineBanner::~OfflineBanner() = default;

QString OfflineBanner::message() const
{
    return uiLanguageOf(this) == UiLanguage::russian
               ? QStringLiteral(u"Нет соединения — переподключение…")
               : QStringLiteral(u"Offline — reconnecting…");
}

QString OfflineBanner::nextAttemptText() const
{
    if (!_nextAttempt)
        return {};
    const QString time = _nextAttempt->toString(QStringLiteral("HH:mm:ss"));
    return uiLanguageOf(this) == UiLanguage::russian
               ? QStringLiteral(u"Следующая попытка в %1").arg(time)
               : QStringLiteral("Next attempt at %1").arg(time);
}

QSize OfflineBanner::sizeHint() const
{
    return QSize(200, _style.height);
}

void OfflineBanner::_onStateChanged()
{
    // Armed anew on every change: the grace period runs from the moment the channel went
    // down, which only the service knows.
    _graceTimer.reset();
    if (const std::optional<QDateTime> since = _sync.downSince()) {
        // Milliseconds left of the grace: down 1200 ms ago gives 1800; at or past 3000 ms no timer
        // is armed and _refresh below shows the banner at once.
        const qint64 left = kGrace.count() - since->msecsTo(_clock.now());
        if (left > 0)
            _graceTimer =
                _clock.singleShot(std::chrono::milliseconds(left), [this] { _refresh(); });
    }
    _refresh();
}

void OfflineBanner::_refresh()
{
    const std::optional<QDateTime> since = _sync.downSince();
    // Wanted only when not suppressed and down for at least kGrace; an open channel (no downSince)
    // hides it on this call.
    const bool wanted = !_suppressed && since && since->msecsTo(_clock.now()) >= kGrace.count();
    _nextAttempt = _sync.nextAttemptAt();
    const QString next = nextAttemptText();
    // The name reads as the banner does: the message, then ". " and the next attempt when one is
    // known.
    setAccessibleName(next.isEmpty() ? message() : message() + QStringLiteral(". ") + next);
    update();
    if (wanted != _wanted) {
        _wanted = wanted;
        setVisible(wanted);
    }
}

void OfflineBanner::setSuppressed(bool suppressed)
{
    if (suppressed == _suppressed)
        return;
    _suppressed = suppressed;
    _refresh();
}

void OfflineBanner::_applyTheme()
{
    _style = OfflineBannerStyle::fromTheme(_theme);
    setFixedHeight(_style.height);
    update();
}

void OfflineBanner::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LocaleChange)
        _refresh();
    QWidget::changeEvent(event);
}

void OfflineBanner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), _style.background);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // Icon, message and next attempt, centred as one group.
    const QFont font = _theme.font(_style.fontSize, QFont::Medium);
    const QFont small = _theme.font(_style.fontSize, QFont::Normal);
    const QString text = message();
    const QString next = nextAttemptText();
    const int textWidth = QFontMetrics(font).horizontalAdvance(text);
    const int nextWidth = next.isEmpty() ? 0 : QFontMetrics(small).horizontalAdvance(next);
    const int total = _style.iconSize + _style.spacing + textWidth +
                      (next.isEmpty() ? 0 : 2 * _style.spacing + nextWidth);
    // Integer halving of the spare width centres the group; a group wider than the widget starts
    // at the padding instead: width 600 and total 300 give x 150, width 250 gives 12.
    qreal x = qMax(_style.horizontalPadding, (width() - total) / 2);
    const qreal h = height();

    MaterialIcons::paint(p, QRectF(x, (h - _style.iconSize) / 2, _style.iconSize, _style.iconSize),
                         QStringLiteral("cloud_off"), _style.foreground, _style.iconSize);
    x += _style.iconSize + _style.spacing;
    p.setFont(font);
    p.setPen(_style.foreground);
    p.drawText(QRectF(x, 0, textWidth + 1, h), Qt::AlignVCenter | Qt::AlignLeft, text);
    if (!next.isEmpty()) {
        x += textWidth + 2 * _style.spacing;
        p.setFont(small);
        p.setPen(_style.secondary);
        p.drawText(QRectF(x, 0, width() - x, h), Qt::AlignVCenter | Qt::AlignLeft, next);
    }
}

} // namespace karvo
