#include "components/quick_add_panel.h"
#include "components/ui/app_button.h"
#include "components/ui/app_chip.h"
#include "fake_window_manager.h"
#include "theme/theme.h"
#include "view_env.h"

#include <QJsonDocument>
#include <QJsonObject>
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
    std::unique_ptr<TaskProvider> tasks;
    std::unique_ptr<FakeWindowManager> window;
    std::unique_ptr<TrayService> tray;
    std::unique_ptr<Theme> theme;
    std::unique_ptr<QuickAddPanel> panel;

    void enterQuickAdd()
    {
        tray->activateQuickAdd();
        env->clock.advance(50ms);
        QVERIFY(tray->quickAddMode());
    }

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<ProviderEnv>();
        QVERIFY(env->start());
        tasks = std::make_unique<TaskProvider>(*env->api, *env->sync, env->clock);
        window = std::make_unique<FakeWindowManager>();
        tray = std::make_unique<TrayService>(window.get(), nullptr, env->clock);
        theme = std::make_unique<Theme>(false, 1.0);
        panel = std::make_unique<QuickAddPanel>(*tasks, *tray, *theme, env->clock);
        panel->resize(TrayService::kQuickAddSize);
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
    }
    void cleanup()
    {
        panel.reset();
        theme.reset();
        tray.reset();
        window.reset();
        tasks.reset();
        env.reset();
    }

    void showsTheDayAndNamesEveryControl()
    {
        // The fake clock stands on 12 March 2025.
        QCOMPARE(panel->dateChip()->text(), QStringLiteral(u"12 мар"));
        QCOMPARE(panel->input()->placeholderText(), QStringLiteral(u"Название задачи…"));
        QCOMPARE(panel->input()->accessibleName(), QStringLiteral(u"Название задачи…"));
        QCOMPARE(panel->cancelButton()->accessibleName(), QStringLiteral(u"Отмена"));
        QCOMPARE(panel->saveButton()->accessibleName(), QStringLiteral(u"Сохранить"));
        QCOMPARE(panel->dateChip()->accessibleName(), QStringLiteral(u"12 мар"));
        const QString dir = screenshotDir();
        if (!dir.isEmpty())
            panel->grab().save(dir + QStringLiteral("/quick_add_panel.png"));
    }

    void monthNames_data()
    {
        QTest::addColumn<int>("month");
        QTest::addColumn<QString>("label");
        const char16_t *const months[] = {u"янв", u"фев", u"мар", u"апр", u"май", u"июн",
                                          u"июл", u"авг", u"сен", u"окт", u"ноя", u"дек"};
        for (int m = 1; m <= 12; ++m)
            QTest::addRow("%d", m) << m << QStringLiteral("1 ") + QString::fromUtf16(months[m - 1]);
    }
    void monthNames()
    {
        QFETCH(int, month);
        QFETCH(QString, label);
        QCOMPARE(QuickAddPanel::dateLabel(QDate(2025, month, 1)), label);
    }

    void escapeEndsQuickAdd()
    {
        enterQuickAdd();
        panel->input()->setFocus();
        QTest::keyClick(panel->input(), Qt::Key_Escape);
        QVERIFY(!tray->quickAddMode());
        QVERIFY(!window->visible);
        QVERIFY(env->requestsTo("POST", "/api/tasks").isEmpty());
    }

    void blankInputSavesNothing()
    {
        enterQuickAdd();
        panel->input()->setPlainText(QStringLiteral("   \n  "));
        QTest::mouseClick(panel->saveButton(), Qt::LeftButton);
        QTest::qWait(50);
        QVERIFY(tray->quickAddMode());
        QVERIFY(!panel->isSaving());
        QVERIFY(env->requestsTo("POST", "/api/tasks").isEmpty());
    }

    void saveSendsTitleAndTodayOnly_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("created") << 201;
        QTest::newRow("server fails") << 500;
    }
    void saveSendsTitleAndTodayOnly()
    {
        QFETCH(int, status);
        env->reply("POST", "/api/tasks", QJsonDocument(taskJson("n1", "2025-03-12")).toJson(),
                   status);
        enterQuickAdd();
        panel->input()->setPlainText(QStringLiteral("  Buy milk \n"));
        QTest::keyClick(panel->input(), Qt::Key_Return);
        QVERIFY(panel->isSaving());
        QVERIFY(panel->saveButton()->isBusy());
        // A second press while saving sends nothing more.
        QTest::keyClick(panel->input(), Qt::Key_Return);
        QTRY_VERIFY(!tray->quickAddMode());
        const auto posts = env->requestsTo("POST", "/api/tasks");
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts[0].body, QByteArray("{\"title\":\"Buy milk\",\"due_date\":\"2025-03-12\"}"));
        QVERIFY(!window->visible);
    }

    // Focus, a pause, blur and focus again: what was typed during the pause survives it.
    void focusGoesToTheInput()
    {
        panel->cancelButton()->setFocus();
        enterQuickAdd();
        QTRY_VERIFY(panel->input()->hasFocus());
        panel->input()->setPlainText(QStringLiteral("kept"));
        env->clock.advance(120ms);
        env->clock.advance(30ms);
        QTRY_VERIFY(panel->input()->hasFocus());
        // The text is put back on the turn after the refocus: let that turn run first.
        bool turnDone = false;
        QTimer::singleShot(0, this, [&turnDone] { turnDone = true; });
        QTRY_VERIFY(turnDone);
        QVERIFY(panel->input()->hasFocus());
        QCOMPARE(panel->input()->toPlainText(), QStringLiteral("kept"));
    }
};

QTEST_MAIN(TestQuickAddPanel)
#include "test_quick_add_panel.moc"
