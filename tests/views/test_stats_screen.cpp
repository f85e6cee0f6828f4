// The statistics screen against the loopback fake server: the figures, the activity sums and
// trend lines, the bars by type and of the sign-ups, the period chips, failures and
// screenshots. Its texts are Russian in every language.
#include "components/ui/app_button.h"
#include "components/ui/app_chip.h"
#include "components/ui/icon.h"
#include "components/ui/progress_ring.h"
#include "screens/stats/stats_parts.h"
#include "screens/stats/stats_screen.h"
#include "theme/theme.h"
#include "screen_checks.h"
#include "view_env.h"

#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QTest>

using namespace karvo;
using namespace karvo::test;

namespace {

// Builds a daily_signups list whose day is the 1-based index, zero-padded, followed by ".03":
// counts {3, 5} give days "01.03" and "02.03".
QJsonArray signups(const QList<int> &counts)
{
    QJsonArray a;
    for (int i = 0; i < counts.size(); ++i)
        a.append(QJsonObject{{"day", QStringLiteral("%1.03").arg(i + 1, 2, 10, QLatin1Char('0'))},
                             {"count", counts[i]}});
    return a;
}

// Users figures other than the total are fixed (7, 58, 240) and so are the content totals. by_type
// and daily_signups are left out when their arrays are empty, so tests can check that those
// sections hide.
QJsonObject statsJson(QJsonArray byType, QJsonArray daily, int total = 1234)
{
    QJsonObject users{{"total", total}, {"new_today", 7}, {"new_week", 58}, {"new_month", 240}};
    if (!byType.isEmpty())
        users.insert("by_type", byType);
    if (!daily.isEmpty())
        users.insert("daily_signups", daily);
    return {{"users", users},
            {"content", QJsonObject{{"total_tasks", 48213}, {"total_notes", 9120}}}};
}

// Three known account types and fourteen days of sign-ups, with the default total of 1234.
QJsonObject realisticStats()
{
    return statsJson(QJsonArray{QJsonObject{{"type", "anonymous"}, {"count", 802}},
                                QJsonObject{{"type", "credentials"}, {"count", 391}},
                                QJsonObject{{"type", "apple"}, {"count", 41}}},
                     signups({3, 5, 2, 8, 4, 0, 6, 9, 12, 7, 5, 3, 10, 7}));
}

// One activity entry; the screen sums each field across entries and plots the per-entry new_users
// as a trend line.
QJsonObject entry(double newUsers, double active, double tasks, double notes)
{
    return {{"new_users", newUsers},
            {"active_users", active},
            {"tasks_created", tasks},
            {"notes_created", notes}};
}

// Compact JSON body for the fake server's activity reply.
QByteArray array(const QList<QJsonObject> &objects)
{
    QJsonArray a;
    for (const QJsonObject &o : objects)
        a.append(o);
    return QJsonDocument(a).toJson(QJsonDocument::Compact);
}

// Seven entries whose sums are 58 new, 2128 active, 5405 tasks and 894 notes, e.g. 6+9+4+11+8+12+8
// = 58.
QByteArray realisticWeek()
{
    return array({entry(6, 310, 820, 140), entry(9, 295, 760, 122), entry(4, 330, 905, 160),
                  entry(11, 342, 870, 151), entry(8, 301, 799, 133), entry(12, 280, 640, 98),
                  entry(8, 270, 611, 90)});
}

} // namespace

// init gives each test a fresh fake server, theme and shown window, and cleanup tears them down.
// The screen under test is created per test as a child of the window.
class TestStatsScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<ProviderEnv> env;
    // Held by pointer so the screenshot test can replace it with a dark or light one.
    std::unique_ptr<Theme> theme;
    std::unique_ptr<QWidget> window;
    // Owned by the window, not by the test; cleanup only clears the pointer.
    StatsScreen *screen = nullptr;

    // Both replies are registered before the screen is created, so its first requests find them.
    // It then waits until both the statistics and the activity loads end. It returns nullptr on
    // timeout so callers fail through QVERIFY instead of using a half-loaded screen.
    StatsScreen *open(const QJsonObject &stats, const QByteArray &activity, int width = 900)
    {
        env->reply("GET", "/api/admin/stats", json(stats));
        env->reply("GET", "/api/admin/stats/activity", activity);
        window->resize(width, 900);
        screen = new StatsScreen(*env->api, *theme, window.get());
        screen->resize(window->size());
        screen->show();
        if (!QTest::qWaitFor(
                [this] { return !screen->isLoading() && !screen->isActivityLoading(); }))
            return nullptr;
        return screen;
    }
    // Recorded activity requests in order; tests count them and read the period query of each.
    QList<RecordedRequest> activityFetches() const
    {
        return env->requestsTo("GET", "/api/admin/stats/activity");
    }

private Q_SLOTS:
    // The window gets an English locale so the tests show the screen's texts stay Russian
    // regardless.
    void init()
    {
        env = std::make_unique<ProviderEnv>();
        QVERIFY(env->start());
        theme = std::make_unique<Theme>(false, 1.0);
        window = std::make_unique<QWidget>();
        window->setLocale(QLocale(QLocale::English));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    // The window goes first, deleting the screen with it, and the short wait lets queued events
    // run. Only then are the theme and the environment handed to the screen released.
    void cleanup()
    {
        window.reset();
        screen = nullptr;
        QTest::qWait(20);
        theme.reset();
        env.reset();
    }

    void figuresOfTheStatisticsCall()
    {
        QVERIFY(open(realisticStats(), realisticWeek()));
        // Russian whatever the language.
        QCOMPARE(screen->titleLabel()->text(), QStringLiteral("Статистика"));
        // The tooltip is Russian too, not only the visible texts.
        QCOMPARE(screen->refreshButton()->toolTip(), QStringLiteral("Обновить"));
        QVERIFY(screen->content()->isVisible());
        QVERIFY(!screen->errorView()->isVisible());

        QStringList labels, values;
        for (StatCard *card : screen->userCards()) {
            labels.append(card->label());
            values.append(card->value());
        }
        QCOMPARE(labels, QStringList({"Всего", "Новых сегодня", "За 7 дней", "За 30 дней"}));
        QCOMPARE(values, QStringList({"1234", "7", "58", "240"}));
        // The four user cards each have their own colour; the first follows the theme accent, the
        // others are fixed.
        QCOMPARE(screen->userCards()[0]->color(), theme->colors().accent);
        QCOMPARE(screen->userCards()[1]->color(), QColor("#2196F3"));
        QCOMPARE(screen->userCards()[2]->iconName(), QStringLiteral("calendar_view_week"));
        QCOMPARE(screen->userCards()[3]->color(), QColor("#FF9800"));
        // Only activity cards carry trend lines.
        QVERIFY(!screen->userCards()[0]->showsSparkline());

        QCOMPARE(screen->contentCards()[0]->label(), QStringLiteral("Задач создано"));
        QCOMPARE(screen->contentCards()[0]->value(), QStringLiteral("48213"));
        QCOMPARE(screen->contentCards()[1]->label(), QStringLiteral("Записей"));
        QCOMPARE(screen->contentCards()[1]->value(), QStringLiteral("9120"));

        // The activity of the default period: sums and a trend line of the per-entry values.
        QCOMPARE(screen->period(), QStringLiteral("week"));
        // Opening the screen fetches the activity once, for the default week.
        QCOMPARE(activityFetches().size(), 1);
        QCOMPARE(activityFetches()[0].urlQuery().queryItemValue("period"), QStringLiteral("week"));
        QVERIFY(screen->periodSelector()->chip("week")->isSelected());
        QVERIFY(!screen->periodSelector()->chip("day")->isSelected());
        QStringList sums;
        for (StatCard *card : screen->activityCards()) {
            sums.append(card->value());
            QVERIFY(card->showsSparkline());
        }
        // Each value is a sum over the seven entries, e.g. active 310+295+330+342+301+280+270 =
        // 2128.
        QCOMPARE(sums, QStringList({"58", "2128", "5405", "894"}));
        // The trend line holds the per-entry new_users in order, not running totals.
        QCOMPARE(*screen->activityCards()[0]->sparkline(), (QList<double>{6, 9, 4, 11, 8, 12, 8}));
        QCOMPARE(screen->activityCards()[1]->label(), QStringLiteral("Активных"));
        QCOMPARE(screen->activityCards()[1]->color(), QColor("#4CAF50"));
    }

    // A narrow and a wide window; the grid keeps two columns at both.
    void gridsHaveTwoColumnsOfCellsTwiceAsWideAsHigh_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 380;
        QTest::newRow("wide") << 900;
    }
    void gridsHaveTwoColumnsOfCellsTwiceAsWideAsHigh()
    {
        QFETCH(int, width);
        QVERIFY(open(realisticStats(), realisticWeek(), width));
        const QList<StatCard *> cards = screen->userCards();
        const QRect a = cards[0]->geometry(), b = cards[1]->geometry(), c = cards[2]->geometry();
        QCOMPARE(a.top(), b.top());
        // QRect right() and bottom() are inclusive, hence the -1: the gap between cells is 10
        // pixels across and down.
        QCOMPARE(b.left() - a.right() - 1, 10);
        QCOMPARE(c.top() - a.bottom() - 1, 10);
        QCOMPARE(c.left(), a.left());
        // Width is twice the height, allowing one pixel for rounding.
        QVERIFY(qAbs(a.width() - 2 * a.height()) <= 1);
        // The grid does not scroll by itself: the whole content is as high as its rows.
        QCOMPARE(cards[3]->geometry().bottom(), cards[3]->parentWidget()->height() - 1);
    }

    // A single entry's values are its sums, and one value is too few for a trend line.
    void oneActivityEntryGivesSumsWithoutSparklines()
    {
        QVERIFY(open(realisticStats(), array({entry(3, 40, 95, 12)})));
        QStringList sums;
        for (StatCard *card : screen->activityCards()) {
            sums.append(card->value());
            QVERIFY(!card->showsSparkline());
        }
        QCOMPARE(sums, QStringList({"3", "40", "95", "12"}));
    }

    // Entry one has only new_users 2, entry two only active_users 5, and entry three a null
    // new_users and a text notes_created. Missing, null and text all count as 0, so the sums are
    // 2, 5, 0, 0 and the trend line is 2, 0, 0.
    void missingActivityNumbersCountAsZero()
    {
        QVERIFY(
            open(realisticStats(),
                 array({QJsonObject{{"new_users", 2}}, QJsonObject{{"active_users", 5}},
                        QJsonObject{{"new_users", QJsonValue::Null}, {"notes_created", "x"}}})));
        QStringList sums;
        for (StatCard *card : screen->activityCards())
            sums.append(card->value());
        QCOMPARE(sums, QStringList({"2", "5", "0", "0"}));
        QCOMPARE(*screen->activityCards()[0]->sparkline(), (QList<double>{2, 0, 0}));
    }

    // In a 64x32 box the x positions are spread evenly from 0 to 64, three values giving 0, 32,
    // 64. The largest value maps to y 0 and the smallest to y 32; for the dip, 10 goes to 0, 0
    // goes to 32 and 5 to 16. Equal values draw flat at 16, and fewer than two values give no
    // points.
    void sparklinePoints_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QList<QPointF>>("points");
        QTest::newRow("none") << QList<double>{} << QList<QPointF>{};
        QTest::newRow("one value") << QList<double>{5} << QList<QPointF>{};
        QTest::newRow("two equal: flat at mid-height")
            << QList<double>{4, 4} << QList<QPointF>{{0, 16}, {64, 16}};
        QTest::newRow("three equal zeros")
            << QList<double>{0, 0, 0} << QList<QPointF>{{0, 16}, {32, 16}, {64, 16}};
        QTest::newRow("rising") << QList<double>{1, 2, 3}
                                << QList<QPointF>{{0, 32}, {32, 16}, {64, 0}};
        QTest::newRow("dip") << QList<double>{10, 0, 5}
                             << QList<QPointF>{{0, 0}, {32, 32}, {64, 16}};
    }
    void sparklinePoints()
    {
        QFETCH(QList<double>, values);
        QFETCH(QList<QPointF>, points);
        QCOMPARE(SparklinePainter::points(values, QSizeF(64, 32)), points);
    }

    // What is drawn: nothing below two values; a flat line at mid-height for equal values,
    // with the gradient area below it and nothing above.
    void sparklinePainting()
    {
        // The line colour has more blue than red, which the flat check below relies on.
        const QColor color("#2196F3");
        // Paints into a transparent, antialiased 64x32 image so single pixels can be read back.
        auto draw = [&](const QList<double> &values) {
            QImage image(64, 32, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            SparklinePainter(values, color).paint(p, QSizeF(64, 32));
            p.end();
            return image;
        };
        // One value draws nothing: every pixel keeps alpha 0.
        const QImage single = draw({7});
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x)
                QCOMPARE(single.pixelColor(x, y).alpha(), 0);

        // Two equal values draw the line through the middle row.
        const QImage flat = draw({3, 3});
        const QColor line = flat.pixelColor(32, 16);
        QVERIFY(line.alpha() > 150);
        QCOMPARE(line.blue() > line.red(), true);
        // Above the flat line nothing is painted.
        QCOMPARE(flat.pixelColor(32, 8).alpha(), 0);
        // Below the line: the area, fainter towards the bottom.
        const int upper = flat.pixelColor(32, 19).alpha();
        const int lower = flat.pixelColor(32, 31).alpha();
        QVERIFY(upper > 0);
        QVERIFY(lower < upper);

        // The repaint test: another list object or another colour.
        const QList<double> values{1, 2};
        const SparklinePainter a(values, color);
        // The same list object with the same colour needs no repaint; an equal list built
        // separately does, as does a changed colour.
        QVERIFY(!SparklinePainter(values, color).shouldRepaint(a));
        QVERIFY(SparklinePainter(QList<double>{1, 2}, color).shouldRepaint(a));
        QVERIFY(SparklinePainter(values, QColor(Qt::red)).shouldRepaint(a));
    }

    // With a total of 100 each bar is its count over the users total: 30 gives 0.3, 5 gives 0.05.
    // The known types map to a Russian label, an icon and a colour.
    void accountsByType()
    {
        QJsonArray byType{QJsonObject{{"type", "anonymous"}, {"count", 30}},
                          QJsonObject{{"type", "credentials"}, {"count", 60}},
                          QJsonObject{{"type", "apple"}, {"count", 5}},
                          QJsonObject{{"type", "telegram"}, {"count", 5}}};
        // "[]" is an empty activity list, which is enough for the screen to finish loading.
        QVERIFY(open(statsJson(byType, {}, 100), "[]"));
        QVERIFY(screen->byTypeSection()->isVisible());
        // No sign-ups list: no section.
        QVERIFY(!screen->signupsSection()->isVisible());
        const QList<StatsScreen::TypeRow> rows = screen->typeRows();
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[0].label, QStringLiteral("Без регистрации"));
        QCOMPARE(rows[0].iconName, QStringLiteral("person_outline"));
        QCOMPARE(rows[0].color, QColor("#FF9800"));
        QCOMPARE(rows[0].bar->fraction(), 0.3);
        QCOMPARE(rows[1].label, QStringLiteral("Логин / пароль"));
        QCOMPARE(rows[1].iconName, QStringLiteral("lock_outline"));
        QCOMPARE(rows[1].color, theme->colors().accent);
        QCOMPARE(rows[1].count, QStringLiteral("60"));
        QCOMPARE(rows[2].label, QStringLiteral("Apple ID"));
        QCOMPARE(rows[2].iconName, QStringLiteral("apple"));
        QCOMPARE(rows[2].color, QColor("#333333"));
        // An unknown type: its own text, the help icon, grey.
        QCOMPARE(rows[3].label, QStringLiteral("telegram"));
        QCOMPARE(rows[3].iconName, QStringLiteral("help_outline"));
        QCOMPARE(rows[3].color, QColor("#9E9E9E"));
        QCOMPARE(rows[3].bar->fraction(), 0.05);
        // The type bars are 6 pixels high, thinner than the 14 of the sign-up bars.
        QCOMPARE(rows[3].bar->height(), 6);

        // In the dark theme every kind's icon and bar stand out from the card.
        theme->setDark(true);
        const QColor card = StatsStyle::fromTheme(*theme).card;
        const QList<StatsScreen::TypeRow> darkRows = screen->typeRows();
        QCOMPARE(darkRows.size(), 4);
        for (const StatsScreen::TypeRow &row : darkRows)
            QVERIFY2(contrastRatio(row.color, card) >= 3,
                     qPrintable(row.label + QStringLiteral(": ") +
                                QString::number(contrastRatio(row.color, card))));
    }

    // A total of 0 with a count of 3 gives an empty bar rather than a division by zero.
    void barsOfATotalBelowOneAreEmpty()
    {
        QJsonArray byType{QJsonObject{{"type", "anonymous"}, {"count", 3}}};
        QVERIFY(open(statsJson(byType, {}, 0), "[]"));
        QCOMPARE(screen->typeRows().value(0).bar->fraction(), 0.0);
    }

    // Sign-up bars are scaled to the largest day: {2, 8, 4} gives 0.25, 1 and 0.5. All zeros stay
    // 0 without dividing.
    void signupBars_data()
    {
        QTest::addColumn<QJsonArray>("daily");
        QTest::addColumn<QList<double>>("fractions");
        QTest::addColumn<QStringList>("counts");
        QTest::newRow("all zero") << signups({0, 0, 0}) << QList<double>{0, 0, 0}
                                  << QStringList{"0", "0", "0"};
        QTest::newRow("to the largest")
            << signups({2, 8, 4}) << QList<double>{0.25, 1, 0.5} << QStringList{"2", "8", "4"};
        // The text "5" is read as 5 and so becomes the largest; "many", a missing count and 2.5
        // all count as 0.
        QJsonArray odd{QJsonObject{{"day", "01.03"}, {"count", "5"}},
                       QJsonObject{{"day", "02.03"}, {"count", "many"}},
                       QJsonObject{{"day", "03.03"}},
                       QJsonObject{{"day", "04.03"}, {"count", 2.5}}};
        QTest::newRow("unreadable counts")
            << odd << QList<double>{1, 0, 0, 0} << QStringList{"5", "0", "0", "0"};
    }
    void signupBars()
    {
        QFETCH(QJsonArray, daily);
        QFETCH(QList<double>, fractions);
        QFETCH(QStringList, counts);
        // Only daily_signups is given, so the by-type section stays hidden.
        QVERIFY(open(statsJson({}, daily), "[]"));
        QVERIFY(!screen->byTypeSection()->isVisible());
        QVERIFY(screen->signupsSection()->isVisible());
        const QList<StatsScreen::SignupRow> rows = screen->signupRows();
        QCOMPARE(rows.size(), fractions.size());
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i].bar->fraction(), fractions[i]);
            QCOMPARE(rows[i].count, counts[i]);
            QCOMPARE(rows[i].bar->height(), 14);
        }
        QCOMPARE(rows[0].day, QStringLiteral("01.03"));
    }

    // A held reply lets the test see the loading state mid-switch: ring shown, grid hidden. The
    // statistics reply is changed to a total of 99999, so an unchanged first user card proves the
    // statistics were not fetched again.
    void switchingToYearReloadsOnlyTheActivity()
    {
        QVERIFY(open(realisticStats(), realisticWeek()));
        const QString before = screen->userCards()[0]->value();
        QList<QJsonObject> year;
        for (int i = 0; i < 12; ++i)
            year.append(entry(100 + i, 500, 2000, 300));
        FakeResponse held = FakeResponse::json(200, array(year));
        held.action = FakeResponse::Action::Hold;
        env->server.on("GET", "/api/admin/stats/activity", held);
        env->reply("GET", "/api/admin/stats", json(statsJson({}, {}, 99999)));

        QVERIFY(clickVisible(screen->periodSelector()->chip("year")));
        QCOMPARE(screen->period(), QStringLiteral("year"));
        QVERIFY(screen->periodSelector()->chip("year")->isSelected());
        QVERIFY(!screen->periodSelector()->chip("week")->isSelected());
        QVERIFY(screen->isActivityLoading());
        QVERIFY(screen->activityRing()->isVisible());
        QVERIFY(!screen->activityGrid()->isVisible());
        // Waits until the server is really holding the request before releasing it.
        QTRY_COMPARE(env->server.heldCount(), 1);
        env->server.releaseHeld();
        QTRY_VERIFY(!screen->isActivityLoading());
        QVERIFY(screen->activityGrid()->isVisible());

        QCOMPARE(activityFetches().size(), 2);
        QCOMPARE(activityFetches()[1].urlQuery().queryItemValue("period"), QStringLiteral("year"));
        QCOMPARE(env->requestsTo("GET", "/api/admin/stats").size(), 1);
        QCOMPARE(screen->userCards()[0]->value(), before);
        // Sum of new_users 100 to 111: 12 × 100 + 66 = 1266.
        QCOMPARE(screen->activityCards()[0]->value(), QStringLiteral("1266"));
        QCOMPARE(screen->activityCards()[0]->sparkline()->size(), 12);
    }

    // Quick period changes: the answer of the last chosen period stays, even when an earlier
    // one arrives after it.
    void aLateAnswerOfAnEarlierPeriodIsDropped()
    {
        // The day request is held first. The month reply is registered after that, so the month
        // request gets it while the day request is still pending.
        QVERIFY(open(realisticStats(), realisticWeek()));
        FakeResponse held = FakeResponse::json(200, array({entry(1, 1, 1, 1), entry(1, 1, 1, 1)}));
        held.action = FakeResponse::Action::Hold;
        env->server.on("GET", "/api/admin/stats/activity", held);
        QVERIFY(clickVisible(screen->periodSelector()->chip("day")));
        QTRY_COMPARE(env->server.heldCount(), 1);
        env->reply("GET", "/api/admin/stats/activity",
                   array({entry(40, 2, 3, 4), entry(2, 2, 3, 4)}));
        QVERIFY(clickVisible(screen->periodSelector()->chip("month")));
        QTRY_VERIFY(!screen->isActivityLoading());
        // Month sums: new_users 40 + 2 = 42.
        QCOMPARE(screen->activityCards()[0]->value(), QStringLiteral("42"));
        env->server.releaseHeld();
        // Gives the released day reply time to arrive; the month figures must still stand
        // afterwards.
        QTest::qWait(100);
        QCOMPARE(screen->period(), QStringLiteral("month"));
        QCOMPARE(screen->activityCards()[0]->value(), QStringLiteral("42"));
        QVERIFY(!screen->isActivityLoading());
    }

    // A 500 on the activity call leaves the week sums (58) shown, with no error view and the grid
    // visible.
    void aFailedActivityFetchKeepsThePreviousOne()
    {
        QVERIFY(open(realisticStats(), realisticWeek()));
        env->reply("GET", "/api/admin/stats/activity", R"({"error":"x"})", 500);
        QVERIFY(clickVisible(screen->periodSelector()->chip("day")));
        QTRY_COMPARE(activityFetches().size(), 2);
        QTRY_VERIFY(!screen->isActivityLoading());
        QCOMPARE(screen->activityCards()[0]->value(), QStringLiteral("58"));
        QVERIFY(!screen->errorView()->isVisible());
        QVERIFY(screen->activityGrid()->isVisible());
    }

    // Builds the screen itself instead of calling open, so the loading ring can be checked right
    // after show, before any reply. The error text joins the HTTP status with the server's error
    // field, and error() holds the same text.
    void aFailedStatisticsFetchShowsTheErrorAndRetries()
    {
        env->reply("GET", "/api/admin/stats", R"({"error":"Forbidden"})", 403);
        env->reply("GET", "/api/admin/stats/activity", realisticWeek());
        screen = new StatsScreen(*env->api, *theme, window.get());
        window->resize(600, 800);
        screen->resize(window->size());
        screen->show();
        QVERIFY(screen->loadingRing()->isVisible());
        QTRY_VERIFY(!screen->isLoading());
        QVERIFY(screen->error().has_value());
        QVERIFY(screen->errorView()->isVisible());
        QVERIFY(!screen->content()->isVisible());
        QCOMPARE(screen->errorLabel()->text(), QStringLiteral("HTTP 403: Forbidden"));
        QCOMPARE(screen->errorLabel()->text(), *screen->error());
        QCOMPARE(screen->errorLabel()->palette().color(QPalette::WindowText),
                 theme->colors().danger);
        QCOMPARE(screen->retryButton()->text(), QStringLiteral("Повторить"));
        // No activity without statistics.
        QCOMPARE(activityFetches().size(), 0);

        // The retry button loads the statistics again and, once they arrive, the activity for the
        // first time.
        env->reply("GET", "/api/admin/stats", json(realisticStats()));
        QVERIFY(clickVisible(screen->retryButton()));
        QTRY_VERIFY(screen->content()->isVisible());
        QVERIFY(!screen->error());
        QVERIFY(!screen->errorView()->isVisible());
        QTRY_COMPARE(activityFetches().size(), 1);
    }

    // Fetch 1 is the week on open and fetch 2 the month. Refresh makes fetch 3, still for the
    // month, along with a fresh statistics call.
    void refreshLoadsBothAgainAndKeepsThePeriod()
    {
        QVERIFY(open(realisticStats(), realisticWeek()));
        QVERIFY(clickVisible(screen->periodSelector()->chip("month")));
        QTRY_VERIFY(!screen->isActivityLoading());
        env->reply("GET", "/api/admin/stats", json(statsJson({}, {}, 1300)));
        QVERIFY(clickVisible(screen->refreshButton()));
        QTRY_COMPARE(screen->userCards()[0]->value(), QStringLiteral("1300"));
        QTRY_COMPARE(activityFetches().size(), 3);
        QCOMPARE(activityFetches()[2].urlQuery().queryItemValue("period"), QStringLiteral("month"));
        // The lists are gone from the new answer: their sections hide.
        QVERIFY(!screen->byTypeSection()->isVisible());
        QVERIFY(!screen->signupsSection()->isVisible());
    }

    // Card labels break between words only; what does not fit ends in an ellipsis.
    void labelsWrapAtWords_data()
    {
        // Each row gives the label, the text whose width sets the line width, and the expected
        // lines.
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("widthOf"); // the line is as wide as this text
        QTest::addColumn<QStringList>("lines");
        // U+2026, the single-character ellipsis.
        const QChar dots(0x2026);
        QTest::newRow("fits") << QStringLiteral(u"Активных") << QStringLiteral(u"Активных")
                              << QStringList{QStringLiteral(u"Активных")};
        QTest::newRow("two words, two lines")
            << QStringLiteral(u"Новых пользователей") << QStringLiteral(u"пользователей")
            << QStringList{QStringLiteral(u"Новых"), QStringLiteral(u"пользователей")};
        // The exact cut point depends on the font, so for such lines the test checks only the
        // trailing ellipsis.
        QTest::newRow("a word wider than the line is cut, not split")
            << QStringLiteral(u"Активных") << QStringLiteral(u"Актив")
            << QStringList{QStringLiteral(u"Акт") + dots};
        QTest::newRow("the rest ends the last line")
            << QStringLiteral(u"Регистрации за последние дни") << QStringLiteral(u"Регистрации")
            << QStringList{QStringLiteral(u"Регистрации"), QStringLiteral(u"за посл") + dots};
    }
    void labelsWrapAtWords()
    {
        QFETCH(QString, label);
        QFETCH(QString, widthOf);
        QFETCH(QStringList, lines);
        const QFont font = theme->font(10);
        const QFontMetrics metrics(font);
        const int width = metrics.horizontalAdvance(widthOf);
        // With 2 as the last argument the rows expect at most two lines.
        const QStringList got = StatCard::wordLines(label, font, width, 2);
        // No line may be wider than the given width, ellipsis included.
        for (const QString &line : got)
            QVERIFY2(metrics.horizontalAdvance(line) <= width, qPrintable(line));
        // Every line but a cut one is made of whole words of the label.
        QCOMPARE(got.size(), lines.size());
        // Lines expected to end in an ellipsis are matched by that suffix only; the others must
        // equal their expected text exactly.
        for (int i = 0; i < got.size(); ++i) {
            if (lines.at(i).endsWith(QChar(0x2026)))
                QVERIFY2(got.at(i).endsWith(QChar(0x2026)), qPrintable(got.at(i)));
            else
                QCOMPARE(got.at(i), lines.at(i));
        }
    }

    // Four-digit sums beside their sparklines: every value and every label word shows whole,
    // the sparkline giving way on a narrow window.
    void nothingIsCutAtCommonWidths_data()
    {
        // Three widths, from narrow to wide.
        QTest::addColumn<int>("width");
        for (const int width : {420, 800, 1280})
            QTest::newRow(qPrintable(QString::number(width))) << width;
    }
    void nothingIsCutAtCommonWidths()
    {
        QFETCH(int, width);
        QVERIFY(open(realisticStats(), realisticWeek(), width));
        QCOMPARE(screen->activityCards()[1]->value(), QStringLiteral("2128"));
        const QList<StatCard *> cards =
            screen->userCards() + screen->activityCards() + screen->contentCards();
        for (StatCard *card : cards) {
            // shownValue equal to value means the number was not shortened to fit.
            QCOMPARE(card->shownValue(), card->value());
            for (const QString &line : card->labelLines())
                QVERIFY2(!line.endsWith(QChar(0x2026)), qPrintable(line));
        }
        // A positive width means every activity card still draws its trend line, however narrow
        // the window.
        for (StatCard *card : screen->activityCards())
            QVERIFY2(card->sparklineWidth() > 0, qPrintable(card->label()));
    }

    // Integers print without decimals, fractions keep them, text passes through, and null or
    // missing prints an em dash.
    void valueTexts_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("integer") << QJsonValue(42) << "42";
        QTest::newRow("fraction") << QJsonValue(2.5) << "2.5";
        QTest::newRow("text") << QJsonValue("17") << "17";
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << "—";
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << "—";
    }
    void valueTexts()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, text);
        QCOMPARE(StatsScreen::jsonText(value), text);
    }

    void textSizeFollowsTheSetting()
    {
        QVERIFY(open(realisticStats(), realisticWeek()));
        // At scale 1.0 the title is 22 pixels. Other scales round to the nearest pixel: 22 × 1.2 =
        // 26.4 gives 26 and 22 × 0.85 = 18.7 gives 19.
        QCOMPARE(screen->titleLabel()->font().pixelSize(), 22);
        theme->setTextScale(1.2);
        QCOMPARE(screen->titleLabel()->font().pixelSize(), 26);
        // Restyling leaves the three type rows of realisticStats at three.
        QCOMPARE(screen->typeRows().size(), 3);
        theme->setTextScale(0.85);
        QCOMPARE(screen->titleLabel()->font().pixelSize(), 19);
    }

    void screenshots()
    {
        // Skipped when the helper returns no directory.
        const QString dir = screenshotDir();
        if (dir.isEmpty())
            QSKIP("KARVO_SCREENSHOT_DIR is not set");
        // Ten images per theme colour, at widths from narrow to wide, each with a new theme and
        // window.
        for (const bool dark : {false, true}) {
            for (const int width : {380, 420, 760, 800, 1280}) {
                theme = std::make_unique<Theme>(dark, 1.0);
                window = std::make_unique<QWidget>();
                // The window is filled with the theme background so the grabs show the page colour
                // around the cards.
                QPalette palette = window->palette();
                palette.setColor(QPalette::Window, theme->colors().windowBackground);
                window->setPalette(palette);
                window->setAutoFillBackground(true);
                window->show();
                QVERIFY(open(realisticStats(), realisticWeek(), width));
                // After loading, the window is made tall enough that the whole content fits in the
                // grab.
                window->resize(width, 1500);
                screen->resize(window->size());
                QTest::qWait(50);
                QVERIFY(window->grab().save(QStringLiteral("%1/stats-%2-%3.png")
                                                .arg(dir, dark ? "dark" : "light")
                                                .arg(width)));
            }
        }
    }
};

QTEST_MAIN(TestStatsScreen)
#include "test_stats_screen.moc"
