#pragma once

#include "utils/clock.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

namespace karvo {

class SyncService;
class Theme;

struct OfflineBannerStyle {
    int height = 28;
    int horizontalPadding = 12;
    int spacing = 8;
    int iconSize = 16;
    double fontSize = 13;
    QColor background;
    QColor foreground;
    QColor secondary; // the time of the next attempt

    static OfflineBannerStyle fromTheme(const Theme &theme);
};

// A thin line across the window while the live-update channel has been down for more than
// kGrace: "Offline — reconnecting…" with the time of the next attempt. A short drop (a
// reconnect that succeeds at once) never shows it; it goes as soon as the channel is open.
// Its accessible name is the text it shows.
class OfflineBanner : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kGrace{3'000};

    OfflineBanner(SyncService &sync, const Theme &theme, Clock &clock, QWidget *parent = nullptr);
    ~OfflineBanner() override;

    // "Offline — reconnecting…" in the view's language.
    QString message() const;
    // The time of the next attempt as shown ("Next attempt at 14:03:25"), or empty while an
    // attempt runs.
    QString nextAttemptText() const;
    // True while the banner is meant to be on screen (also before its window is shown).
    bool isWanted() const { return _wanted; }
    // Kept hidden whatever the channel does (the login screen has no session to sync).
    void setSuppressed(bool suppressed);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void _onStateChanged();
    void _refresh();
    void _applyTheme();

    SyncService &_sync;
    const Theme &_theme;
    Clock &_clock;
    OfflineBannerStyle _style;
    std::unique_ptr<ClockTimer> _graceTimer;
    std::optional<QDateTime> _nextAttempt;
    bool _wanted = false;
    bool _suppressed = false;
};

} // namespace karvo
