/*
 * Drives the quick-add panel as a user would, with the panel inside quick-add mode and the
 * loopback fake server answering task posts. Each test gets a fresh environment from init: a
 * signed-in session, a task provider, a tray on a fake window manager and the shown panel. cleanup
 * tears it all down again. Most tests call enterQuickAdd first, then type or press keys and check
 * three things: the tray's mode, the panel's saving state and reason label, and the requests the
 * fake server recorded. The fake clock, not wall time, drives the panel's dates and its delayed
 * focus handling.
 */
#include "components/quick_add_panel.h"
#include "components/ui/app_button.h"
#include "components/ui/app_chip.h"
#include "fake_window_manager.h"
#include "providers/auth_provider.h"
#include "services/auth_service.h"
#include "theme/theme.h"
#include "view_env.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace karvo;
using namespace karvo::test;
using namespace std::chrono_literals;

// The quick-add panel inside quick-add mode, against the loopback fake server.
class TestQuickAddPanel : public QObject {
    Q_OBJECT

    std::unique_ptr<ProviderEnv> env;
    // Each object is built in init from the ones declared before it and reset in cleanup in the
    // reverse order.
    std::unique_ptr<AuthService> authService;
    std::unique_ptr<AuthProvider> auth;
    std::unique_ptr<TaskProvider> tasks;
    std::unique_ptr<FakeWindowManager> window;
    std::unique_ptr<TrayService> tray;
    std::unique_ptr<Theme> theme;
    std::unique_ptr<QuickAddPanel> panel;

    void enterQuickAdd()
    {
        // The mode is only checked after the fake clock has moved 50 ms, so the test relies on
        // quick-add mode being on by then.
        tray->activateQuickAdd();
        env->clock.advance(50ms);
        QVERIFY(tray->quickAddMode());
    }

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<ProviderEnv>();
        QVERIFY(env->start());
        // Signed in, as quick-add mode normally finds the app.
        run(env->storage->saveToken("tok-1"));
        run(env->storage->saveUser(User::fromJson(userJson("u1", "credentials")).toOrderedJson()));
        authService = std::make_unique<AuthService>(*env->api, *env->storage);
        auth = std::make_unique<AuthProvider>(*authService, *env->sync);
        auth->restoreCachedSession();
        tasks = std::make_unique<TaskProvider>(*env->api, *env->sync, env->clock);
        window = std::make_unique<FakeWindowManager>();
        tray = std::make_unique<TrayService>(window.get(), nullptr, env->clock);
        theme = std::make_unique<Theme>(false, 1.0);
        // The panel takes references to the provider, session, tray and theme, so those must
        // outlive it; cleanup resets the panel first for that reason.
        panel = std::make_unique<QuickAddPanel>(*tasks, *auth, *tray, *theme, env->clock);
        // The panel gets the same size the tray uses for quick-add, so layout and screenshots
        // match that mode.
        panel->resize(TrayService::kQuickAddSize);
        panel->show();
        // Waiting for exposure lets later focus checks and grab() work on a real window.
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
    }
    void cleanup()
    {
        // The teardown order mirrors init backwards, so nothing is destroyed while an object built
        // from it still holds a reference.
        panel.reset();
        theme.reset();
        tray.reset();
        window.reset();
        tasks.reset();
        auth.reset();
        authService.reset();
        env.reset();
    }

    void showsTheDayAndNamesEveryControl()
    {
        // The fake clock stands on 12 March 2025.
        QCOMPARE(panel->dateChip()->text(), QStringLiteral(u"12 мар"));
        // The placeholder doubles as the input's accessible name, since the input has no visible
        // label.
        QCOMPARE(panel->input()->placeholderText(), QStringLiteral(u"Название задачи…"));
        QCOMPARE(panel->input()->accessibleName(), QStringLiteral(u"Название задачи…"));
        QCOMPARE(panel->cancelButton()->accessibleName(), QStringLiteral(u"Отмена"));
        QCOMPARE(panel->saveButton()->accessibleName(), QStringLiteral(u"Сохранить"));
        QCOMPARE(panel->dateChip()->accessibleName(), QStringLiteral(u"12 мар"));
        // A screenshot is saved only when a screenshot directory is configured; otherwise the test
        // checks texts alone.
        const QString dir = screenshotDir();
        if (!dir.isEmpty())
            panel->grab().save(dir + QStringLiteral("/quick_add_panel.png"));
    }

    void monthNames_data()
    {
        QTest::addColumn<int>("month");
        QTest::addColumn<QString>("label");
        // One abbreviation per month, indexed by month minus one, so row 3 expects "1 мар".
        const char16_t *const months[] = {u"янв", u"фев", u"мар", u"апр", u"май", u"июн",
                                          u"июл", u"авг", u"сен", u"окт", u"ноя", u"дек"};
        for (int m = 1; m <= 12; ++m)
            QTest::addRow("%d", m) << m << QStringLiteral("1 ") + QString::fromUtf16(months[m - 1]);
    }
    void monthNames()
    {
        QFETCH(int, month);
        QFETCH(QString, label);
        // dateLabel is static, so day 1 of each 2025 month is checked without a panel.
        QCOMPARE(QuickAddPanel::dateLabel(QDate(2025, month, 1)), label);
    }

    void escapeEndsQuickAdd()
    {
        enterQuickAdd();
        panel->input()->setFocus();
        QTest::keyClick(panel->input(), Qt::Key_Escape);
        QVERIFY(!tray->quickAddMode());
        // Leaving quick-add hides the fake window as well as clearing the tray's mode.
        QVERIFY(!window->visible);
        QVERIFY(env->requestsTo("POST", "/api/tasks").isEmpty());
    }

    void blankInputSavesNothing()
    {
        enterQuickAdd();
        // Text made only of spaces and a newline counts as blank.
        panel->input()->setPlainText(QStringLiteral("   \n  "));
        QTest::mouseClick(panel->saveButton(), Qt::LeftButton);
        // The real 50 ms wait gives any queued save a chance to start before the state is checked.
        QTest::qWait(50);
        QVERIFY(tray->quickAddMode());
        QVERIFY(!panel->isSaving());
        QVERIFY(env->requestsTo("POST", "/api/tasks").isEmpty());
    }

    void saveSendsTitleAndTodayOnly()
    {
        // The fake server answers the post with 201 and a task dated the fake clock's day.
        env->reply("POST", "/api/tasks", QJsonDocument(taskJson("n1", "2025-03-12")).toJson(), 201);
        enterQuickAdd();
        // The surrounding spaces and the newline must be trimmed away before sending, as the body
        // check below shows.
        panel->input()->setPlainText(QStringLiteral("  Buy milk \n"));
        QTest::keyClick(panel->input(), Qt::Key_Return);
        // Saving and the busy button are set as soon as Return is pressed, before the reply
        // arrives.
        QVERIFY(panel->isSaving());
        QVERIFY(panel->saveButton()->isBusy());
        // A second press while saving sends nothing more.
        QTest::keyClick(panel->input(), Qt::Key_Return);
        // Quick-add ends only after the successful reply, so this waits on the event loop rather
        // than checking at once.
        QTRY_VERIFY(!tray->quickAddMode());
        const auto posts = env->requestsTo("POST", "/api/tasks");
        QCOMPARE(posts.size(), 1);
        // The body holds only the trimmed title and the fake clock's date, in that key order.
        QCOMPARE(posts[0].body, QByteArray("{\"title\":\"Buy milk\",\"due_date\":\"2025-03-12\"}"));
        QVERIFY(!window->visible);
    }

    // What cannot be saved stays, with the reason in the app's language, until the user tries
    // again or leaves.
    void unsavedTextStaysWithTheReason_data()
    {
        // "signed out", "unreachable", "server error", "token refused"
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("russian");
        QTest::addColumn<QString>("reason");
        // The untranslated rows pass plain literals, which the column converts to QString.
        QTest::newRow("signed out") << "signed out" << false << "Sign in first";
        QTest::newRow("signed out, Russian")
            << "signed out" << true << QStringLiteral(u"Сначала войдите");
        QTest::newRow("unreachable")
            << "unreachable" << false << QStringLiteral(u"Offline — not saved");
        QTest::newRow("unreachable, Russian")
            << "unreachable" << true << QStringLiteral(u"Нет связи — не сохранено");
        // An answer is no sign of being offline.
        QTest::newRow("server error")
            << "server error" << false << QStringLiteral(u"Not saved — the server refused it");
        QTest::newRow("server error, Russian")
            << "server error" << true << QStringLiteral(u"Не сохранено — сервер отклонил задачу");
        QTest::newRow("token refused") << "token refused" << false << "Sign in first";
    }
    void unsavedTextStaysWithTheReason()
    {
        QFETCH(QString, failure);
        QFETCH(bool, russian);
        QFETCH(QString, reason);
        // The failure column picks the setup: "signed out" signs out locally, "unreachable" drops
        // the connection, "token refused" answers 401, and anything else answers 500.
        if (failure == "signed out")
            run(auth->signOut());
        else if (failure == "unreachable")
            env->server.on("POST", "/api/tasks",
                           FakeResponse::withAction(FakeResponse::Action::Drop));
        else if (failure == "token refused")
            env->reply("POST", "/api/tasks", R"({"error":"Unauthorized"})", 401);
        else
            env->reply("POST", "/api/tasks", R"({"error":"boom"})", 500);
        // The locale is set on the panel before entering quick-add, so the reason text is produced
        // in that language.
        if (russian)
            panel->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
        enterQuickAdd();
        QVERIFY(!panel->reasonLabel()->isVisible());
        panel->input()->setPlainText(QStringLiteral("Buy milk"));
        QTest::keyClick(panel->input(), Qt::Key_Return);
        // The reason appears only after the attempt fails, so the check waits for it.
        QTRY_VERIFY(panel->reasonLabel()->isVisible());
        QCOMPARE(panel->reasonLabel()->text(), reason);
        QVERIFY(!panel->isSaving());
        QVERIFY(!panel->saveButton()->isBusy());
        QVERIFY(tray->quickAddMode());
        QCOMPARE(panel->input()->toPlainText(), QStringLiteral("Buy milk"));
        // (A dropped connection is tried again by the network layer.)
        QCOMPARE(env->requestsTo("POST", "/api/tasks").isEmpty(), failure == "signed out");
        const QString dir = screenshotDir();
        if (!dir.isEmpty())
            panel->grab().save(dir + QStringLiteral("/quick_add_reason_%1.png")
                                         .arg(QTest::currentDataTag())
                                         .replace(' ', '_'));
        // Typing again puts the reason away.
        QTest::keyClicks(panel->input(), QStringLiteral(" now"));
        QVERIFY(!panel->reasonLabel()->isVisible());
    }

    // Focus, a pause, blur and focus again: what was typed during the pause survives it.
    void focusGoesToTheInput()
    {
        // Focus starts on the cancel button, so the test shows that entering quick-add moves it to
        // the input.
        panel->cancelButton()->setFocus();
        enterQuickAdd();
        QTRY_VERIFY(panel->input()->hasFocus());
        panel->input()->setPlainText(QStringLiteral("kept"));
        // The clock moves in two steps, 120 ms then 30 ms, through the pause and the refocus
        // described above, while the typed text must survive.
        env->clock.advance(120ms);
        env->clock.advance(30ms);
        QTRY_VERIFY(panel->input()->hasFocus());
        // The text is put back on the turn after the refocus: let that turn run first.
        bool turnDone = false;
        // A zero-delay timer queued now fires only after the event loop has gone round, so the
        // put-back turn has run by the time turnDone is set.
        QTimer::singleShot(0, this, [&turnDone] { turnDone = true; });
        QTRY_VERIFY(turnDone);
        QVERIFY(panel->input()->hasFocus());
        QCOMPARE(panel->input()->toPlainText(), QStringLiteral("kept"));
    }
};

// QTEST_MAIN creates the application and runs every private slot, with init before and cleanup
// after each test function.
QTEST_MAIN(TestQuickAddPanel)
#include "test_quick_add_panel.moc"
