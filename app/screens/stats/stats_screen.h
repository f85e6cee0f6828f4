#pragma once

#include <QCoroTask>
#include <QColor>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace karvo {

class ApiService;
class AppButton;
class Icon;
class IconButton;
class PeriodSelector;
class ProgressRing;
class ScrollArea;
class StatBar;
class StatCard;
class StatsGrid;
class Theme;

// The administrators' dashboard: users in total and recently joined, activity over a chosen
// period with a trend line per figure, the amount of content, accounts by kind of sign-in and
// the sign-ups of the last 14 days. Its texts are Russian whatever the chosen language.
class StatsScreen : public QWidget {
    Q_OBJECT
public:
    StatsScreen(ApiService &api, const Theme &theme, QWidget *parent = nullptr);
    ~StatsScreen() override;

    const std::optional<QJsonObject> &stats() const { return _stats; }
    bool isLoading() const { return _loading; }
    const std::optional<QString> &error() const { return _error; }
    const QString &period() const { return _period; }
    const QList<QJsonObject> &activity() const { return _activity; }
    bool isActivityLoading() const { return _activityLoading; }

    QLabel *titleLabel() const { return _title; }
    IconButton *refreshButton() const { return _refresh; }
    ProgressRing *loadingRing() const { return _loadingRing; }
    QWidget *errorView() const { return _errorView; }
    QLabel *errorLabel() const { return _errorLabel; }
    AppButton *retryButton() const { return _retry; }
    QWidget *content() const { return _content; }
    ScrollArea *scrollArea() const { return _scroll; }
    const QList<StatCard *> &userCards() const { return _userCards; }
    const QList<StatCard *> &activityCards() const { return _activityCards; }
    const QList<StatCard *> &contentCards() const { return _contentCards; }
    StatsGrid *activityGrid() const { return _activityGrid; }
    ProgressRing *activityRing() const { return _activityRing; }
    PeriodSelector *periodSelector() const { return _periodSelector; }
    QWidget *byTypeSection() const { return _byTypeSection; }
    QWidget *signupsSection() const { return _signupsSection; }

    // One row of the accounts-by-type card, as shown.
    struct TypeRow {
        QString iconName;
        QString label;
        QString count;
        QColor color;
        StatBar *bar = nullptr;
    };
    QList<TypeRow> typeRows() const { return _typeRows; }
    // One row of the sign-ups card, as shown.
    struct SignupRow {
        QString day;
        QString count;
        StatBar *bar = nullptr;
    };
    QList<SignupRow> signupRows() const { return _signupRows; }

    // The text form of a JSON value as the server sent it ("—" when it is missing or null).
    static QString jsonText(const QJsonValue &value);
    // A number of the activity list; a missing or non-numeric value counts as 0.
    static double activityNumber(const QJsonValue &value);
    // A count read from the value's text form as an integer; 0 when unreadable.
    static qint64 countOf(const QJsonValue &value);
    static QColor _colorForType(const QString &type, const Theme &theme);

    QCoro::Task<void> _load();
    QCoro::Task<void> _loadActivity();
    void choosePeriod(const QString &key);

private:
    void _build();
    QWidget *_buildContent();
    StatsGrid *_statsGrid(const QList<StatCard *> &cards, QWidget *parent);
    StatCard *_card(const QString &label, const QString &iconName, const QColor &color,
                    QWidget *parent);
    QLabel *_sectionTitle(const QString &text, QWidget *parent);
    void _applyTheme();
    // Spinner, error view or content.
    void _applyState();
    // The figures of the statistics object.
    void _applyStats();
    void _applyActivity();
    void _buildTypeRows(const QJsonArray &byType, double total);
    void _buildSignupRows(const QJsonArray &signups);

    ApiService &_api;
    const Theme &_theme;
    std::optional<QJsonObject> _stats;
    bool _loading = true;
    std::optional<QString> _error;
    QString _period = QStringLiteral("week");
    QList<QJsonObject> _activity;
    bool _activityLoading = false;
    // Count fetches: only the newest of each kind may fill the screen.
    int _loadRequest = 0;
    int _activityRequest = 0;

    ScrollArea *_scroll = nullptr;
    QLabel *_title = nullptr;
    IconButton *_refresh = nullptr;
    QWidget *_loadingBox = nullptr;
    ProgressRing *_loadingRing = nullptr;
    QWidget *_errorView = nullptr;
    Icon *_errorIcon = nullptr;
    QLabel *_errorLabel = nullptr;
    AppButton *_retry = nullptr;
    QWidget *_content = nullptr;
    QList<QLabel *> _sectionTitles;
    QList<StatCard *> _userCards;
    QList<StatCard *> _activityCards;
    QList<StatCard *> _contentCards;
    PeriodSelector *_periodSelector = nullptr;
    QWidget *_activityRingBox = nullptr;
    ProgressRing *_activityRing = nullptr;
    StatsGrid *_activityGrid = nullptr;
    QWidget *_byTypeSection = nullptr;
    QWidget *_byTypeCard = nullptr;
    QWidget *_signupsSection = nullptr;
    QWidget *_signupsCard = nullptr;
    QList<TypeRow> _typeRows;
    QList<SignupRow> _signupRows;
};

} // namespace karvo
