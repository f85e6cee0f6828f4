// The administrators' screens against the reference server, in-process over TLS: an account
// made administrator with the server's admin command moderates real suggestions and reads
// real statistics.
#include "view_env.h"

#include "admin_cli.h"
#include "components/suggestion_thread_dialog.h"
#include "components/ui/app_chip.h"
#include "components/ui/badge.h"
#include "components/ui/icon.h"
#include "karvo_server.h"
#include "screens/admin/moderation_card.h"
#include "screens/admin/suggestions_screen.h"
#include "screens/stats/stats_parts.h"
#include "screens/stats/stats_screen.h"
#include "theme/theme.h"
#include "utils/ordered_json.h"

#include <QLabel>
#include <QTest>

using namespace karvo;
using namespace karvo::test;

// Fixture that builds a fresh reference server, three signed-in clients and a shown window before
// each test function, and tears them all down after it, so each test starts from an empty data
// directory with exactly these three accounts.
class TestAdminScreensServer : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> serverDir;
    // Started in init with port 0, so the port it actually listens on is read back afterwards to
    // build host.
    std::unique_ptr<server::KarvoServer> referenceServer;
    // Set in init to "localhost:<port>"; client() connects to it, so it must be set before any
    // client is made.
    QString host;
    // One client per account: the administrator, a user with a login, an anonymous user.
    std::unique_ptr<ProviderEnv> boss, anna, guest;
    std::unique_ptr<Theme> theme;
    std::unique_ptr<QWidget> window;

    // Returns a ProviderEnv started against host, or null if start fails, which lets init check
    // all three clients with a single QVERIFY.
    std::unique_ptr<ProviderEnv> client()
    {
        auto env = std::make_unique<ProviderEnv>();
        if (!env->start(host))
            return nullptr;
        return env;
    }
    // Succeeds only when the server's answer carries a non-empty "token"; that token is saved in
    // the client's storage, while a missing or empty one returns false and saves nothing.
    static bool signIn(ProviderEnv &env, const QJsonObject &answer)
    {
        const QString token = answer.value(QStringLiteral("token")).toString();
        if (token.isEmpty())
            return false;
        run(env.storage->saveToken(token));
        return true;
    }
    // Always asks as the administrator, so each call fetches a fresh list from the server rather
    // than any screen's copy.
    QList<Suggestion> serverList() { return run(boss->api->getSuggestions()); }
    // Returns -1 when the id is not in the list, so a QTRY waiting for 0 keeps polling instead of
    // passing on a vanished suggestion.
    int unreadOf(const QString &id)
    {
        for (const Suggestion &s : serverList()) {
            if (s.id == id)
                return s.unreadRepliesCount;
        }
        return -1;
    }

private Q_SLOTS:
    // Qt Test calls this before every test function, so each test gets its own server, data
    // directory and accounts.
    void init()
    {
        serverDir = std::make_unique<QTemporaryDir>();
        server::ServerOptions options;
        options.dataDir = serverDir->path();
        options.port = 0;
        // The certificate and key come from KARVO_TEST_DATA; if that variable is unset the paths
        // start at "/tls/".
        const QString tls = qEnvironmentVariable("KARVO_TEST_DATA") + QStringLiteral("/tls/");
        options.certFile = tls + QStringLiteral("server.pem");
        options.keyFile = tls + QStringLiteral("server.key");
        options.logRequests = false;
        referenceServer = std::make_unique<server::KarvoServer>(options);
        referenceServer->start();
        host = QStringLiteral("localhost:%1").arg(referenceServer->port());

        boss = client();
        anna = client();
        guest = client();
        // Checked before signIn, which dereferences all three clients.
        QVERIFY(boss && anna && guest);
        QVERIFY(signIn(*boss, run(boss->api->registerWithCredentials("boss", "secret1"))));
        QVERIFY(signIn(*anna, run(anna->api->registerWithCredentials("anna", "secret1"))));
        QVERIFY(signIn(*guest, run(guest->api->authAnonymous("device-guest-1"))));
        // Not an administrator until the operator says so.
        QVERIFY_THROWS_EXCEPTION(std::exception, run(boss->api->getAdminStats()));
        // The admin command works directly on the server's data directory and must return 0; getMe
        // then confirms the flag through the API.
        QCOMPARE(server::runAdminCommand({"make-admin", "boss"}, serverDir->path()), 0);
        QVERIFY(run(boss->api->getMe()).isAdmin);

        theme = std::make_unique<Theme>(false, 1.0);
        window = std::make_unique<QWidget>();
        // English locale, so texts such as "Unban user" and "Anonymous" compare as written.
        window->setLocale(QLocale(QLocale::English));
        window->resize(900, 800);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    // Tears down in reverse order of need: the window first, which deletes the screens created as
    // its children, then a short wait to let pending events finish, then the theme and clients
    // those screens used, then the server, and last its data directory.
    void cleanup()
    {
        window.reset();
        QTest::qWait(50);
        theme.reset();
        guest.reset();
        anna.reset();
        boss.reset();
        referenceServer.reset();
        serverDir.reset();
    }

    void moderation()
    {
        run(anna->api->createSuggestion("Dark theme for the calendar", "Too bright at night"));
        QTest::qWait(20); // distinct creation times: the newest comes first
        run(guest->api->createSuggestion("Export to CSV", ""));
        QList<Suggestion> list = serverList();
        QCOMPARE(list.size(), 2);
        // Newest first means Anna's should be list[1]; choosing it by title keeps the test correct
        // either way.
        const Suggestion annas = list[1].title.startsWith("Dark") ? list[1] : list[0];
        // Anna writes into her thread; the administrator has not read it yet.
        run(anna->api->createSuggestionReply(annas.id, "Also the week strip"));

        // Owned by window through Qt parenting and deleted with it in cleanup.
        auto *screen = new SuggestionsScreen(*boss->api, *theme, window.get());
        screen->resize(window->size());
        screen->show();
        QTRY_VERIFY(!screen->isLoading());
        QList<ModerationCard *> cards = screen->cards();
        QCOMPARE(cards.size(), 2);
        ModerationCard *annaCard = screen->card(annas.id);
        // Two cards, so the guest's is whichever one is not Anna's.
        ModerationCard *guestCard = cards[0] == annaCard ? cards[1] : cards[0];
        // Both are new: green border, and the done box all the same.
        QCOMPARE(int(annaCard->border()), int(ModerationCard::Border::fresh));
        QVERIFY(annaCard->checkBox()->isVisible());
        QVERIFY(annaCard->metaLabel()->text().startsWith(QStringLiteral("anna  •  ")));
        QCOMPARE(annaCard->bodyLabel()->text(), QStringLiteral("Too bright at night"));
        // The anonymous account has neither login nor a real address.
        QVERIFY(guestCard->metaLabel()->text().startsWith(QStringLiteral("Anonymous  •  ")));
        // The guest's suggestion was created with an empty body, so the body label stays hidden.
        QVERIFY(!guestCard->bodyLabel()->isVisible());
        // The count 1 is the single reply Anna wrote above.
        QVERIFY(annaCard->replyBadge()->isVisible());
        QCOMPARE(annaCard->replyBadge()->text(), QStringLiteral("1"));
        QVERIFY(!guestCard->replyBadge()->isVisible());

        // The thread: reading it marks Anna's reply read; closing reloads the list.
        QVERIFY(clickVisible(annaCard->replyButton()));
        SuggestionThreadDialog *dialog = nullptr;
        // The assignment sits inside the condition, so the dialog is searched for again on every
        // poll until it exists and has finished loading.
        QTRY_VERIFY((dialog = window->findChild<SuggestionThreadDialog *>()) &&
                    !dialog->isLoading());
        QCOMPARE(dialog->replies().size(), 1);
        // Polls the server, because the read mark reaches it asynchronously after the dialog
        // loads.
        QTRY_VERIFY(unreadOf(annas.id) == 0);
        QVERIFY(clickVisible(dialog->closeButton()));
        QTRY_VERIFY(!screen->card(annas.id)->replyBadge()->isVisible());
        // Opening a new suggestion's thread read it, whatever the window's width.
        QTRY_COMPARE(int(screen->card(annas.id)->border()), int(ModerationCard::Border::none));
        QCOMPARE(run(boss->api->getSuggestionsCount()), 0);

        // Done and back.
        annaCard = screen->card(annas.id);
        QVERIFY(clickVisible(annaCard->checkBox()));
        QTRY_VERIFY(annaCard->checkBox()->isChecked());
        QVERIFY(annaCard->titleLabel()->font().strikeOut());

        // Ban: Anna can no longer write; unban lets her again.
        QVERIFY(clickVisible(annaCard->banButton()));
        QTRY_VERIFY(annaCard->bannedLabel()->isVisible());
        QCOMPARE(annaCard->banButton()->toolTip(), QStringLiteral("Unban user"));
        // The banned account's create call must throw.
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 run(anna->api->createSuggestion("Another one", "")));
        QVERIFY(clickVisible(annaCard->banButton()));
        QTRY_VERIFY(!annaCard->bannedLabel()->isVisible());
        // Run without QVERIFY: a throw here would fail the test, which proves the unban worked.
        run(anna->api->createSuggestion("Another one", ""));

        // Delete: gone here and on the server.
        QVERIFY(clickVisible(guestCard->deleteButton()));
        // One card remains on screen, yet the server holds two: Anna's first suggestion plus the
        // "Another one" she created after the unban.
        QTRY_COMPARE(screen->cards().size(), 1);
        list = serverList();
        QCOMPARE(list.size(), 2);
        for (const Suggestion &s : list)
            QVERIFY(s.title != QStringLiteral("Export to CSV"));
    }

    void statistics()
    {
        // Some content of the two users.
        run(anna->api->createTask(OrderedJson::object({{"title", "Buy milk"}})));
        run(anna->api->createTask(OrderedJson::object({{"title", "Call mum"}})));
        run(guest->api->createTask(OrderedJson::object({{"title", "Read"}})));
        run(anna->api->createNote("Ideas for the garden", std::nullopt, QStringLiteral("Garden")));

        auto *screen = new StatsScreen(*boss->api, *theme, window.get());
        screen->resize(window->size());
        screen->show();
        // Waits for both loads, because the activity figures arrive separately from the rest.
        QTRY_VERIFY(!screen->isLoading() && !screen->isActivityLoading());
        QVERIFY(screen->content()->isVisible());
        // Three accounts exist, one per client, and each of the four user cards shows 3.
        QCOMPARE(screen->userCards()[0]->value(), QStringLiteral("3"));
        QCOMPARE(screen->userCards()[1]->value(), QStringLiteral("3"));
        QCOMPARE(screen->userCards()[2]->value(), QStringLiteral("3"));
        QCOMPARE(screen->userCards()[3]->value(), QStringLiteral("3"));
        // Matches the three tasks (two by Anna, one by the guest) and the single note created
        // above.
        QCOMPARE(screen->contentCards()[0]->value(), QStringLiteral("3"));
        QCOMPARE(screen->contentCards()[1]->value(), QStringLiteral("1"));

        // Two accounts with a login, one anonymous.
        const QList<StatsScreen::TypeRow> types = screen->typeRows();
        QCOMPARE(types.size(), 2);
        QCOMPARE(types[0].label, QStringLiteral("Логин / пароль"));
        QCOMPARE(types[0].count, QStringLiteral("2"));
        // Two of the three accounts have a login, so the bar is 2/3; compared with a tolerance
        // because it is a floating-point fraction.
        QVERIFY(qAbs(types[0].bar->fraction() - 2.0 / 3.0) < 1e-9);
        QCOMPARE(types[1].label, QStringLiteral("Без регистрации"));

        // Fourteen days of sign-ups, today's full.
        const QList<StatsScreen::SignupRow> days = screen->signupRows();
        // All three accounts signed up today, the last of the 14 rows, so that row is the maximum
        // with fraction 1.0, and the first day, with no sign-ups, is 0.
        QCOMPARE(days.size(), 14);
        QCOMPARE(days.last().count, QStringLiteral("3"));
        QCOMPARE(days.last().bar->fraction(), 1.0);
        QCOMPARE(days.first().bar->fraction(), 0.0);

        // The week's activity: seven days summed, with trend lines.
        QCOMPARE(screen->activityCards()[0]->value(), QStringLiteral("3"));
        QCOMPARE(screen->activityCards()[2]->value(), QStringLiteral("3"));
        QCOMPARE(screen->activityCards()[3]->value(), QStringLiteral("1"));
        // One sparkline point per day of the week.
        QCOMPARE(screen->activityCards()[0]->sparkline()->size(), 7);
        QVERIFY(screen->activityCards()[0]->showsSparkline());

        // The year: twelve months, the same sums; the user figures stay.
        QVERIFY(clickVisible(screen->periodSelector()->chip("year")));
        QTRY_VERIFY(!screen->isActivityLoading());
        QCOMPARE(screen->activityCards()[0]->sparkline()->size(), 12);
        QCOMPARE(screen->activityCards()[2]->value(), QStringLiteral("3"));
        QCOMPARE(screen->userCards()[0]->value(), QStringLiteral("3"));

        // Screenshots are taken only when a directory is configured; the taller window fits the
        // whole screen into the picture.
        const QString dir = screenshotDir();
        if (!dir.isEmpty()) {
            window->resize(760, 1500);
            screen->resize(window->size());
            QTest::qWait(50);
            QVERIFY(window->grab().save(dir + QStringLiteral("/stats-reference-server.png")));
        }
    }
};

QTEST_MAIN(TestAdminScreensServer)
#include "test_admin_screens_server.moc"
