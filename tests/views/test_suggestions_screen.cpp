// The administrators' suggestions inbox against the loopback fake server: the looks of new,
// done and banned suggestions, the unread-replies badge, the moderation actions and their
// failures, the reload after the thread dialog, texts in both languages and screenshots.
#include "components/suggestion_thread_dialog.h"
#include "components/ui/badge.h"
#include "components/ui/icon.h"
#include "components/ui/progress_ring.h"
#include "components/ui/scroll_area.h"
#include "components/ui/snackbar.h"
#include "scoped_time_zone.h"
#include "screens/admin/moderation_card.h"
#include "screens/admin/suggestions_screen.h"
#include "theme/theme.h"
#include "screen_checks.h"
#include "view_env.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QTest>

using namespace karvo;
using namespace karvo::test;

namespace {

// Builds one suggestion as the server sends it: user u1, an empty body, read by an administrator,
// not done, not banned, no unread replies, a login and a null email. The tests pass their own
// fields to override these defaults for the case they need.
QJsonObject suggestionJson(const QString &id, const QString &title, JsonFields fields = {})
{
    QJsonObject s{{"id", id},
                  {"user_id", "u1"},
                  {"title", title},
                  {"body", ""},
                  {"is_done", false},
                  {"is_banned", false},
                  {"is_read_by_admin", true},
                  {"unread_replies_count", 0},
                  {"created_at", "2025-03-05T10:30:00.000Z"},
                  {"username", "anna"},
                  {"email", QJsonValue::Null}};
    return withFields(s, fields);
}

// Serialises the objects, in the given order, into the compact JSON array that the fake server
// returns as the list body. loadingEmptyAndList checks that the cards keep this order.
QByteArray list(const QList<QJsonObject> &objects)
{
    QJsonArray a;
    for (const QJsonObject &o : objects)
        a.append(o);
    return QJsonDocument(a).toJson(QJsonDocument::Compact);
}

// The inbox of a busy week: every look at once.
QByteArray realisticList()
{
    // One row per look. The first is new, with three unread replies. The second has only an email
    // address as its author and 120 replies, which the badge caps at "99+". The third is done. The
    // fourth is banned and has neither a login nor an address, so it shows as anonymous.
    return list(
        {suggestionJson("s1", "Dark theme for the calendar",
                        {{"body", "The month view is very bright at night. A dark variant would "
                                  "help a lot."},
                         {"is_read_by_admin", false},
                         {"unread_replies_count", 3}}),
         suggestionJson("s2", "Export tasks to CSV",
                        {{"body", "For my weekly report."},
                         {"username", QJsonValue::Null},
                         {"email", "mark@example.org"},
                         {"unread_replies_count", 120}}),
         suggestionJson("s3", "Recurring tasks on weekdays only",
                        {{"is_done", true}, {"created_at", "2025-02-11T08:00:00.000Z"}}),
         suggestionJson("s4", "BUY CHEAP WATCHES",
                        {{"body", "visit my site"},
                         {"is_banned", true},
                         {"username", QJsonValue::Null},
                         {"created_at", "2025-01-30T23:10:00.000Z"}})});
}

} // namespace

// Each test gets its own fake server, API, theme and window, built in init and torn down in
// cleanup. The screen is created as a child of the window. Destroying the window therefore
// destroys the screen, and the screen pointer never owns it.
class TestSuggestionsScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<ScopedTimeZone> zone;
    // The loopback server and the API client bound to it. Requests are recorded here, so per-test
    // request counts start from zero.
    std::unique_ptr<ProviderEnv> env;
    std::unique_ptr<Theme> theme;
    // Parent of the screen and of any dialog the screen opens. Its locale is what the screen's
    // texts follow.
    std::unique_ptr<QWidget> window;
    // Non-owning. It is cleared in cleanup once the window that owned the screen is gone.
    SuggestionsScreen *screen = nullptr;

    // The list reply must be registered before the screen is built, because the screen starts
    // fetching as soon as it is constructed. loadingEmptyAndList sees isLoading right after the
    // constructor returns.
    SuggestionsScreen *open(const QByteArray &answer, int width = 900)
    {
        env->reply("GET", "/api/suggestions", answer);
        // The window takes the requested width at a fixed height of 760, and the screen is sized
        // to fill it. The width is what changes the layout in the narrow-window and screenshot
        // cases.
        window->resize(width, 760);
        screen = new SuggestionsScreen(*env->api, *theme, window.get());
        screen->resize(window->size());
        screen->show();
        return screen;
    }
    // Returns nullptr if loading has not ended within qWaitFor's timeout. Callers wrap it in
    // QVERIFY, so a load that hangs fails the test instead of leaving later checks on an empty
    // screen.
    SuggestionsScreen *openLoaded(const QByteArray &answer, int width = 900)
    {
        open(answer, width);
        if (!QTest::qWaitFor([this] { return !screen->isLoading(); }))
            return nullptr;
        return screen;
    }
    // Counts the list GETs the fake server has received. Tests use it to prove that a fetch did or
    // did not happen.
    int listFetches() const { return int(env->requestsTo("GET", "/api/suggestions").size()); }

private Q_SLOTS:
    // Fixes the time zone for the whole run so the dates on the cards do not depend on the
    // machine. Moscow is UTC+3, which the "local date" row relies on.
    void initTestCase() { zone = std::make_unique<ScopedTimeZone>("Europe/Moscow"); }
    void cleanupTestCase() { zone.reset(); }

    // Every test starts with a fresh server, a light theme at scale 1.0 and an English window. The
    // window must be exposed before widgets are shown, grabbed or clicked.
    void init()
    {
        env = std::make_unique<ProviderEnv>();
        QVERIFY(env->start());
        theme = std::make_unique<Theme>(false, 1.0);
        window = std::make_unique<QWidget>();
        window->setLocale(QLocale(QLocale::English));
        window->resize(900, 760);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    // The window goes first, taking the screen and its dialogs with it, because they hold
    // references to the theme and the API. The short wait lets queued events and deferred
    // deletions run before the theme and the server are destroyed.
    void cleanup()
    {
        window.reset();
        screen = nullptr;
        QTest::qWait(20);
        theme.reset();
        env.reset();
    }

    // A held response keeps the first list request open, so the loading state can be observed
    // before any answer arrives.
    void loadingEmptyAndList()
    {
        FakeResponse held = FakeResponse::json(200, "[]");
        held.action = FakeResponse::Action::Hold;
        env->server.on("GET", "/api/suggestions", held);
        screen = new SuggestionsScreen(*env->api, *theme, window.get());
        screen->resize(window->size());
        screen->show();
        QCOMPARE(screen->titleLabel()->text(), QStringLiteral("Suggestions"));
        QVERIFY(screen->isLoading());
        QVERIFY(screen->loadingRing()->isVisible());
        QVERIFY(!screen->emptyLabel()->isVisible());
        // Waits until the request has actually reached the server. Releasing before that would
        // find nothing held and the screen would stay loading.
        QTRY_COMPARE(env->server.heldCount(), 1);
        env->server.releaseHeld();
        // An empty array ends loading and shows the empty label instead of the list.
        QTRY_VERIFY(!screen->isLoading());
        QVERIFY(!screen->loadingRing()->isVisible());
        QVERIFY(screen->emptyLabel()->isVisible());
        QCOMPARE(screen->emptyLabel()->text(), QStringLiteral("No suggestions"));

        // The refresh button loads again; the cards follow the server's order.
        env->reply("GET", "/api/suggestions", realisticList());
        // The second load replaces the empty state with four cards.
        QVERIFY(clickVisible(screen->refreshButton()));
        QTRY_COMPARE(screen->cards().size(), 4);
        QVERIFY(!screen->emptyLabel()->isVisible());
        QVERIFY(screen->listArea()->isVisible());
        QStringList titles;
        for (ModerationCard *card : screen->cards())
            titles.append(card->titleLabel()->text());
        QCOMPARE(titles, QStringList({"Dark theme for the calendar", "Export tasks to CSV",
                                      "Recurring tasks on weekdays only", "BUY CHEAP WATCHES"}));
        // Cards stand 8 apart.
        const QList<ModerationCard *> cards = screen->cards();
        // A QRect's bottom is its top plus height minus one, hence the extra minus one. For
        // example, a card bottom at 99 and a next top at 108 give 108 − 99 − 1 = 8 pixels of gap.
        QCOMPARE(cards[1]->geometry().top() - cards[0]->geometry().bottom() - 1, 8);
    }

    // New, done (never new, even unread by an administrator), banned and plain suggestions.
    void cardLooks_data()
    {
        // The border enum is stored as an int so it can travel in a data column and be compared
        // with QCOMPARE.
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<int>("border");
        QTest::addColumn<bool>("newMark");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("struck");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("bannedLabel");
        QTest::addColumn<QString>("banTip");
        QTest::newRow("new") << suggestionJson("s1", "T", {{"is_read_by_admin", false}})
                             << int(ModerationCard::Border::fresh) << true << false << false << true
                             << false << "Ban user";
        // Done wins over unread: no new mark, no bold title, but a checked box and a struck-out
        // title.
        QTest::newRow("done, unread")
            << suggestionJson("s1", "T", {{"is_read_by_admin", false}, {"is_done", true}})
            << int(ModerationCard::Border::none) << false << true << true << false << false
            << "Ban user";
        QTest::newRow("read") << suggestionJson("s1", "T") << int(ModerationCard::Border::none)
                              << false << false << false << false << false << "Ban user";
        QTest::newRow("banned") << suggestionJson("s1", "T", {{"is_banned", true}})
                                << int(ModerationCard::Border::banned) << false << false << false
                                << false << true << "Unban user";
        // Banned wins over new for the border, while the new mark and the bold title stay.
        QTest::newRow("banned and new")
            << suggestionJson("s1", "T", {{"is_banned", true}, {"is_read_by_admin", false}})
            << int(ModerationCard::Border::banned) << true << false << false << true << true
            << "Unban user";
    }
    void cardLooks()
    {
        QFETCH(QJsonObject, json);
        QFETCH(int, border);
        QFETCH(bool, newMark);
        QFETCH(bool, checked);
        QFETCH(bool, struck);
        QFETCH(bool, bold);
        QFETCH(bool, bannedLabel);
        QFETCH(QString, banTip);
        QVERIFY(openLoaded(list({json})));
        // value(0) yields nullptr when no card was built, so the following QVERIFY fails cleanly
        // instead of crashing.
        ModerationCard *card = screen->cards().value(0);
        QVERIFY(card);
        QCOMPARE(int(card->border()), border);
        QCOMPARE(card->newMark()->isVisible(), newMark);
        // A new suggestion can be closed too: its done box shows beside the new mark.
        QVERIFY(card->checkBox()->isVisible());
        QCOMPARE(card->checkBox()->isChecked(), checked);
        QCOMPARE(card->titleLabel()->font().strikeOut(), struck);
        // Bold is checked as a minimum weight, so any heavier weight also counts as bold.
        QCOMPARE(card->titleLabel()->font().weight() >= QFont::Bold, bold);
        // A struck-out, done title is drawn in the secondary text colour; any other title uses the
        // normal text colour.
        QCOMPARE(card->titleLabel()->palette().color(QPalette::WindowText),
                 struck ? theme->colors().textSecondary : theme->colors().text);
        QCOMPARE(card->bannedLabel()->isVisible(), bannedLabel);
        // The label's text is checked even on rows where it is hidden.
        QCOMPARE(card->bannedLabel()->text(), QStringLiteral("Banned"));
        QCOMPARE(card->banButton()->toolTip(), banTip);
        QCOMPARE(card->banButton()->accessibleName(), banTip);
        // Banned cards colour the ban button with the card style's red; others use the theme's
        // default icon-button colour.
        QCOMPARE(card->banButton()->style().color,
                 bannedLabel ? card->style().red : IconButtonStyle::fromTheme(*theme).color);
        // Title and body can be selected.
        QVERIFY(card->titleLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);

        // The border is drawn: red at 30 % or green at 40 % along the edge, none otherwise.
        const QImage image = card->grab().toImage();
        // Compares the middle pixel of the top row with one four rows further in. They match only
        // when no border is drawn.
        const QColor edge = image.pixelColor(card->width() / 2, 0);
        const QColor inside = image.pixelColor(card->width() / 2, 4);
        if (border == int(ModerationCard::Border::none))
            QCOMPARE(edge.rgb(), inside.rgb());
        else
            QVERIFY(edge.rgb() != inside.rgb());
    }

    void replyBadge_data()
    {
        // An empty expected text means no badge at all.
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << QString();
        QTest::newRow("one") << 1 << "1";
        QTest::newRow("99") << 99 << "99";
        // Counts above 99 are capped to "99+", as the 100 and 250 rows show.
        QTest::newRow("100") << 100 << "99+";
        QTest::newRow("250") << 250 << "99+";
    }
    void replyBadge()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        QVERIFY(openLoaded(list({suggestionJson("s1", "T", {{"unread_replies_count", count}})})));
        ModerationCard *card = screen->cards().value(0);
        QCOMPARE(card->replyBadge()->isVisible(), !text.isEmpty());
        if (!text.isEmpty()) {
            QCOMPARE(card->replyBadge()->text(), text);
            // On the reply button's upper right corner.
            const QRect badge = card->replyBadge()->geometry();
            // The badge is placed against the reply button: its top row is 0 and its right column
            // is the button's last pixel column, width minus one.
            QCOMPARE(badge.top(), 0);
            QCOMPARE(badge.right(), card->replyButton()->width() - 1);
        }
        QCOMPARE(card->replyButton()->toolTip(), QStringLiteral("Reply"));
        // The badge is only drawn: assistive technology reads the count with the button.
        QCOMPARE(card->replyButton()->accessibleDescription(),
                 text.isEmpty() ? QString() : QStringLiteral("Unread replies: ") + text);
    }

    // The meta line is the author, a bullet with two spaces on each side, then the local day,
    // month and year. A login is preferred, then the email, then an anonymous label. Empty strings
    // count as missing, and the label follows the language.
    void authorAndDate_data()
    {
        QTest::addColumn<QJsonValue>("username");
        QTest::addColumn<QJsonValue>("email");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("meta");
        const QJsonValue none = QJsonValue::Null;
        QTest::newRow("login") << QJsonValue("anna") << QJsonValue("a@example.org") << "en"
                               << "anna  •  05.03.2025";
        QTest::newRow("address") << none << QJsonValue("a@example.org") << "en"
                                 << "a@example.org  •  05.03.2025";
        QTest::newRow("anonymous") << none << none << "en"
                                   << "Anonymous  •  05.03.2025";
        QTest::newRow("anonymous, empty texts") << QJsonValue("") << QJsonValue("") << "en"
                                                << "Anonymous  •  05.03.2025";
        QTest::newRow("аноним") << none << none << "ru"
                                << "Аноним  •  05.03.2025";
        // Late in the evening in UTC is the next morning in Moscow.
        QTest::newRow("local date") << QJsonValue("anna") << none << "en"
                                    << "anna  •  06.03.2025";
    }
    void authorAndDate()
    {
        QFETCH(QJsonValue, username);
        QFETCH(QJsonValue, email);
        QFETCH(QString, language);
        QFETCH(QString, meta);
        // The locale is set on the window before the screen is created so the new screen picks it
        // up.
        window->setLocale(QLocale(language == "ru" ? QLocale::Russian : QLocale::English));
        // Only the "local date" row uses a late-evening UTC time. 22:30 UTC is 01:30 in Moscow, so
        // the card must show the next day.
        const QString created = QString::fromLatin1(QTest::currentDataTag()) == "local date"
                                    ? QStringLiteral("2025-03-05T22:30:00.000Z")
                                    : QStringLiteral("2025-03-05T10:30:00.000Z");
        QVERIFY(openLoaded(list({suggestionJson(
            "s1", "T", {{"username", username}, {"email", email}, {"created_at", created}})})));
        QCOMPARE(screen->cards().value(0)->metaLabel()->text(), meta);
    }

    // The language is switched after loading, with no new fetch. Titles, tooltips, accessible
    // names and the banned label must all update in place.
    void textsFollowTheLanguage()
    {
        QVERIFY(openLoaded(
            list({suggestionJson("s1", "T", {{"is_banned", true}}), suggestionJson("s2", "U")})));
        window->setLocale(QLocale(QLocale::Russian));
        QCOMPARE(screen->titleLabel()->text(), QStringLiteral("Предложения"));
        const QList<ModerationCard *> cards = screen->cards();
        QCOMPARE(cards[0]->banButton()->toolTip(), QStringLiteral("Разбанить"));
        QCOMPARE(cards[1]->banButton()->toolTip(), QStringLiteral("Забанить"));
        QCOMPARE(cards[0]->replyButton()->toolTip(), QStringLiteral("Ответить"));
        QCOMPARE(cards[0]->bannedLabel()->text(), QStringLiteral("Забанен"));
        QCOMPARE(screen->refreshButton()->accessibleName(), QStringLiteral("Обновить"));
        // The delete button has no tooltip but a name.
        QVERIFY(cards[0]->deleteButton()->toolTip().isEmpty());
        QCOMPARE(cards[0]->deleteButton()->accessibleName(), QStringLiteral("Удалить"));

        // The empty label only shows after a reload, so its translated text is checked through a
        // fresh empty answer.
        env->reply("GET", "/api/suggestions", "[]");
        QVERIFY(clickVisible(screen->refreshButton()));
        QTRY_VERIFY(screen->emptyLabel()->isVisible());
        QCOMPARE(screen->emptyLabel()->text(), QStringLiteral("Предложений нет"));
    }

    // The card takes its state only from the server's answer to the PUT. The second suggestion
    // must stay untouched.
    void toggleTakesTheServersAnswer()
    {
        QVERIFY(openLoaded(list({suggestionJson("s1", "T"), suggestionJson("s2", "U")})));
        env->reply("PUT", "/api/suggestions/s1",
                   json(suggestionJson("s1", "T", {{"is_done", true}})));
        ModerationCard *card = screen->cards().value(0);
        QVERIFY(clickVisible(card->checkBox()));
        // Nothing changes before the server answers.
        QVERIFY(!card->checkBox()->isChecked());
        QTRY_VERIFY(card->checkBox()->isChecked());
        QVERIFY(screen->suggestions()[0].isDone);
        QVERIFY(card->titleLabel()->font().strikeOut());
        QCOMPARE(env->requestsTo("PUT", "/api/suggestions/s1").size(), 1);
        QVERIFY(!screen->suggestions()[1].isDone);

        // A failed toggle is silent and changes nothing.
        env->reply("PUT", "/api/suggestions/s1", R"({"error":"boom"})", 500);
        QVERIFY(clickVisible(card->checkBox()));
        // The request counter only proves the PUT arrived. The short wait gives the error answer
        // time to be handled before the state is checked.
        QTRY_COMPARE(env->requestsTo("PUT", "/api/suggestions/s1").size(), 2);
        QTest::qWait(50);
        QVERIFY(card->checkBox()->isChecked());
        QVERIFY(!Snackbar::current(window.get()));
    }

    // Focus and key events need an active window, hence the activation before tabbing from the
    // refresh button through one card.
    void keyboardReachesEveryControl()
    {
        QVERIFY(openLoaded(list({suggestionJson("s1", "T")})));
        env->reply("PUT", "/api/suggestions/s1",
                   json(suggestionJson("s1", "T", {{"is_done", true}})));
        ModerationCard *card = screen->cards().value(0);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        screen->refreshButton()->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), screen->refreshButton());
        QList<QWidget *> order;
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order.append(QApplication::focusWidget());
        }
        // The expected tab order through a card is done box, reply, ban, then delete.
        QCOMPARE(order, (QList<QWidget *>{card->checkBox(), card->replyButton(), card->banButton(),
                                          card->deleteButton()}));
        QCOMPARE(card->checkBox()->accessibleName(), QStringLiteral("Done"));
        card->checkBox()->setFocus(Qt::TabFocusReason);
        // Space on the focused box sends the same PUT as a click; the answer marks the suggestion
        // done.
        QTest::keyClick(card->checkBox(), Qt::Key_Space);
        QTRY_VERIFY(card->checkBox()->isChecked());
    }

    // Both suggestions belong to user u1. Ban and unban are addressed by suggestion id, and only
    // that entry's flags and card change.
    void banAndUnbanChangeOnlyThatEntry()
    {
        // Two suggestions of the same author.
        QVERIFY(openLoaded(list({suggestionJson("s1", "T"), suggestionJson("s2", "U")})));
        env->reply("POST", "/api/suggestions/s1/ban", R"({"success":true})");
        env->reply("POST", "/api/suggestions/s1/unban", R"({"success":true})");
        ModerationCard *first = screen->cards().value(0);
        ModerationCard *second = screen->cards().value(1);
        QVERIFY(clickVisible(first->banButton()));
        QTRY_VERIFY(screen->suggestions()[0].isBanned);
        QCOMPARE(int(first->border()), int(ModerationCard::Border::banned));
        QVERIFY(first->bannedLabel()->isVisible());
        QCOMPARE(first->banButton()->toolTip(), QStringLiteral("Unban user"));
        QVERIFY(!screen->suggestions()[1].isBanned);
        QVERIFY(!second->bannedLabel()->isVisible());
        QCOMPARE(env->requestsTo("POST", "/api/suggestions/s1/ban").size(), 1);

        // The same button now sends unban, because the entry is banned.
        QVERIFY(clickVisible(first->banButton()));
        QTRY_VERIFY(!screen->suggestions()[0].isBanned);
        QCOMPARE(env->requestsTo("POST", "/api/suggestions/s1/unban").size(), 1);
        QCOMPARE(first->banButton()->toolTip(), QStringLiteral("Ban user"));

        // A failed ban is silent.
        env->reply("POST", "/api/suggestions/s2/ban", R"({"error":"nope"})", 403);
        QVERIFY(clickVisible(second->banButton()));
        QTRY_COMPARE(env->requestsTo("POST", "/api/suggestions/s2/ban").size(), 1);
        QTest::qWait(50);
        QVERIFY(!screen->suggestions()[1].isBanned);
        QVERIFY(!Snackbar::current(window.get()));
    }

    // The held DELETE shows the card stays while the request is in flight. It goes only when a
    // success answer arrives, and the list of suggestions shrinks with it.
    void deleteRemovesTheCardOnlyAfterTheServerConfirms()
    {
        QVERIFY(openLoaded(list({suggestionJson("s1", "T"), suggestionJson("s2", "U")})));
        FakeResponse held = FakeResponse::json(200, R"({"success":true})");
        held.action = FakeResponse::Action::Hold;
        env->server.on("DELETE", "/api/suggestions/s1", held);
        QVERIFY(clickVisible(screen->cards().value(0)->deleteButton()));
        QTRY_COMPARE(env->server.heldCount(), 1);
        QCOMPARE(screen->cards().size(), 2);
        env->server.releaseHeld();
        QTRY_COMPARE(screen->cards().size(), 1);
        QCOMPARE(screen->cards()[0]->suggestion().id, QStringLiteral("s2"));
        QCOMPARE(screen->suggestions().size(), 1);

        // A refused delete keeps the card.
        env->reply("DELETE", "/api/suggestions/s2", R"({"error":"nope"})", 500);
        QVERIFY(clickVisible(screen->cards().value(0)->deleteButton()));
        QTRY_COMPARE(env->requestsTo("DELETE", "/api/suggestions/s2").size(), 1);
        QTest::qWait(50);
        QCOMPARE(screen->cards().size(), 1);
        QVERIFY(!Snackbar::current(window.get()));
    }

    // A 503 on reload ends loading but keeps the previous cards and list, and shows no snackbar.
    void aFailedLoadKeepsTheList()
    {
        QVERIFY(openLoaded(list({suggestionJson("s1", "T")})));
        env->reply("GET", "/api/suggestions", R"({"error":"down"})", 503);
        QVERIFY(clickVisible(screen->refreshButton()));
        QTRY_COMPARE(listFetches(), 2);
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(screen->cards().size(), 1);
        QVERIFY(screen->listArea()->isVisible());
        QVERIFY(!Snackbar::current(window.get()));
    }

    // Of two loads, the later one decides, whichever answer arrives last.
    void anOlderListDoesNotOverwriteANewerOne()
    {
        QVERIFY(openLoaded(list({suggestionJson("s1", "T")})));
        FakeResponse held = FakeResponse::json(200, list({suggestionJson("old", "Old")}));
        held.action = FakeResponse::Action::Hold;
        env->server.on("GET", "/api/suggestions", held);
        QVERIFY(clickVisible(screen->refreshButton()));
        QTRY_COMPARE(env->server.heldCount(), 1);
        env->reply("GET", "/api/suggestions", list({suggestionJson("new", "New")}));
        QVERIFY(clickVisible(screen->refreshButton()));
        // Loading ends with the second answer even though the first request is still open.
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(screen->suggestions().value(0).id, QStringLiteral("new"));
        // The late answer of the superseded request arrives after the newer one. The list must
        // remain "new".
        env->server.releaseHeld();
        QTest::qWait(100);
        QCOMPARE(screen->suggestions().value(0).id, QStringLiteral("new"));
    }

    // Opening the thread fetches its replies but not the list. Closing it, by button or Escape,
    // fetches the list again, and the new data clears the badge.
    void closingTheThreadReloadsTheList()
    {
        QVERIFY(openLoaded(list({suggestionJson("s1", "Idea", {{"unread_replies_count", 2}})})));
        env->reply("GET", "/api/suggestions/s1/replies", "[]");
        QCOMPARE(listFetches(), 1);
        QVERIFY(clickVisible(screen->cards().value(0)->replyButton()));
        SuggestionThreadDialog *dialog = nullptr;
        // The dialog is found as a descendant of the window. The double parentheses mark the
        // assignment inside the condition as intended.
        QTRY_VERIFY((dialog = window->findChild<SuggestionThreadDialog *>()));
        QVERIFY(dialog->asAdmin());
        QCOMPARE(dialog->selected()->id, QStringLiteral("s1"));
        QTRY_VERIFY(!dialog->isLoading());
        QCOMPARE(listFetches(), 1);

        env->reply("GET", "/api/suggestions", list({suggestionJson("s1", "Idea")}));
        QVERIFY(clickVisible(dialog->closeButton()));
        QTRY_COMPARE(listFetches(), 2);
        // The reloaded suggestion has zero unread replies, so its badge hides.
        QTRY_VERIFY(!screen->cards().value(0)->replyBadge()->isVisible());

        // Escape closes it too, and the list is fetched again.
        QVERIFY(clickVisible(screen->cards().value(0)->replyButton()));
        // The wait requires a dialog that is also visible, not merely one that exists.
        QTRY_VERIFY((dialog = window->findChild<SuggestionThreadDialog *>()) &&
                    dialog->isVisible());
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_COMPARE(listFetches(), 3);
    }

    // Opening a new suggestion's thread reads it (the server marks the waiting ones read at
    // once), whatever the window's width; a thread already read sends nothing.
    void openingANewThreadReadsIt_data()
    {
        QTest::addColumn<bool>("fresh");
        QTest::newRow("new") << true;
        QTest::newRow("read") << false;
    }
    // The 420 width checks that a narrow window makes no difference. Only an unread suggestion
    // sends the mark-read PUT.
    void openingANewThreadReadsIt()
    {
        QFETCH(bool, fresh);
        QVERIFY(
            openLoaded(list({suggestionJson("s1", "Idea", {{"is_read_by_admin", !fresh}})}), 420));
        env->reply("GET", "/api/suggestions/s1/replies", "[]");
        env->reply("PUT", "/api/suggestions/mark-read", "{}");
        QVERIFY(clickVisible(screen->cards().value(0)->replyButton()));
        SuggestionThreadDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = window->findChild<SuggestionThreadDialog *>()) &&
                    !dialog->isLoading());
        QCOMPARE(env->requestsTo("PUT", "/api/suggestions/mark-read").size(), fresh ? 1 : 0);
        // The scrolling list is a named stop for the keys.
        QCOMPARE(screen->findChild<ScrollArea *>()->accessibleName(),
                 QStringLiteral("Suggestions"));
    }

    // Skipped unless a screenshot directory is configured. Otherwise it saves two themes × two
    // languages × five widths = 20 images.
    void screenshots()
    {
        const QString dir = screenshotDir();
        if (dir.isEmpty())
            QSKIP("KARVO_SCREENSHOT_DIR is not set");
        for (const bool dark : {false, true}) {
            for (const char *language : {"en", "ru"}) {
                for (const int width : {380, 420, 800, 900, 1280}) {
                    theme = std::make_unique<Theme>(dark, 1.0);
                    window = std::make_unique<QWidget>();
                    window->setLocale(QLocale(QString::fromLatin1(language)));
                    // The window is filled with the theme's background so the grab shows the
                    // theme's colour instead of the platform default.
                    QPalette palette = window->palette();
                    palette.setColor(QPalette::Window, theme->colors().windowBackground);
                    window->setPalette(palette);
                    window->setAutoFillBackground(true);
                    window->show();
                    QVERIFY(openLoaded(realisticList(), width));
                    // Lets layout and painting settle before the window is grabbed.
                    QTest::qWait(50);
                    // Produces names such as suggestions-dark-ru-420.png. The three strings fill
                    // %1 to %3, and the separate arg fills %4 with the width.
                    const QString name =
                        QStringLiteral("%1/suggestions-%2-%3-%4.png")
                            .arg(dir, dark ? "dark" : "light", QString::fromLatin1(language))
                            .arg(width);
                    QVERIFY(window->grab().save(name));
                }
            }
        }
    }
};

// Creates the application and runs each private slot as a test. The moc include is needed because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestSuggestionsScreen)
#include "test_suggestions_screen.moc"
