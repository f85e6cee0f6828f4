/*
 * Tests the trash screen against replies registered in SectionEnv. Each test queues the responses
 * for the trashed list and for the restore or delete paths, shows the screen, and then checks
 * rows, labels, accessible names, confirmation dialogs and request counts. The time zone is set to
 * UTC once for the whole run, so UTC deletion times match the fake clock's local time. A new
 * environment is started before each test and dropped after it. The screenshot sweep runs only
 * when a screenshot directory is set.
 */
#include "screen_checks.h"
#include "section_test_env.h"

#include "components/lazy_list_page.h"
#include "components/ui/clamped_text.h"
#include "components/ui/icon.h"
#include "screens/trash/trash_row.h"
#include "screens/trash/trash_screen.h"

#include <QLabel>

#include <ctime>

using namespace karvo;
using namespace karvo::test;

namespace {

// The fake clock reads 2025-03-12 09:00 local time (UTC in these tests).
QJsonObject trashed(const QString &id, const QString &deletedAt)
{
    // The task is due 2025-03-10 and titled "Old plan <id>". An empty deletedAt still sets the
    // key, which one test then removes.
    return taskJson(id, "2025-03-10",
                    {{"deleted_at", deletedAt}, {"title", QString("Old plan " + id)}});
}

} // namespace

class TestTrashScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<SectionEnv> s;

private Q_SLOTS:
    void initTestCase()
    {
        // Set in initTestCase so it holds before any test converts a time. tzset makes the C
        // library read TZ again.
        qputenv("TZ", "UTC");
        tzset();
    }

    void init()
    {
        // Each test gets its own environment, so replies and request counts never carry over.
        s = std::make_unique<SectionEnv>();
        QVERIFY(s->start());
    }

    void cleanup() { s.reset(); }

    void timeAgo_data()
    {
        QTest::addColumn<int>("secondsBefore");
        QTest::addColumn<bool>("russian");
        QTest::addColumn<QString>("expected");
        // Times round down: 20 s gives 0 min and 59 min 59 s gives 59 min.
        QTest::newRow("a few seconds") << 20 << false << "0 min ago";
        QTest::newRow("59 min") << 59 * 60 << false << "59 min ago";
        QTest::newRow("59 min 59 s") << 59 * 60 + 59 << false << "59 min ago";
        QTest::newRow("60 min") << 60 * 60 << false << "1 h ago";
        QTest::newRow("23 h 59") << (23 * 60 + 59) * 60 << false << "23 h ago";
        // One day still reads "1 days": the unit has no singular form.
        QTest::newRow("24 h") << 24 * 3600 << false << "1 days ago";
        QTest::newRow("3 days") << 3 * 24 * 3600 + 100 << false << "3 days ago";
        QTest::newRow("3 h, Russian") << 3 * 3600 << true << "3 ч назад";
        QTest::newRow("5 min, Russian") << 5 * 60 << true << "5 мин назад";
        QTest::newRow("2 days, Russian") << 2 * 24 * 3600 << true << "2 дн назад";
        // A server clock a little ahead: not "-1 min ago".
        QTest::newRow("ahead of now") << -90 << false << "0 min ago";
    }
    void timeAgo()
    {
        QFETCH(int, secondsBefore);
        QFETCH(bool, russian);
        QFETCH(QString, expected);
        const QDateTime now(QDate(2025, 3, 12), QTime(9, 0));
        // The current time is passed in, so no clock is needed. A negative secondsBefore puts the
        // deletion in the future.
        QCOMPARE(TrashScreen::_timeAgo(now.addSecs(-secondsBefore), now,
                                       russian ? UiLanguage::russian : UiLanguage::english),
                 expected);
    }

    void rowsShowTitleNumberAndDeletion_data()
    {
        QTest::addColumn<bool>("russian");
        QTest::addColumn<QString>("deleted");
        QTest::addColumn<QString>("restore");
        QTest::addColumn<QString>("restoreName");
        QTest::addColumn<QString>("deleteName");
        QTest::newRow("en") << false << "Deleted 3 h ago"
                            << "Restore"
                            << "Restore Old plan a #42"
                            << "Delete permanently Old plan a #42";
        QTest::newRow("ru") << true << "Удалена 3 ч назад"
                            << "Вернуть"
                            << "Вернуть «Old plan a #42»"
                            << "Удалить навсегда «Old plan a #42»";
    }
    void rowsShowTitleNumberAndDeletion()
    {
        QFETCH(bool, russian);
        QFETCH(QString, deleted);
        QFETCH(QString, restore);
        QFETCH(QString, restoreName);
        QFETCH(QString, deleteName);
        // Deleted at 06:00 UTC while the clock reads 09:00, hence "3 h ago".
        QJsonObject task = trashed("a", "2025-03-12T06:00:00.000Z");
        task.insert("task_number", 42);
        // Task b has no deleted_at key at all, so its deletion label stays hidden below.
        QJsonObject noTime = trashed("b", "");
        noTime.remove("deleted_at");
        s->reply("GET", "/api/tasks/trashed", jsonArray({task, noTime}));
        auto *screen = s->show<TrashScreen>(420, 600, russian);
        // The list loads asynchronously, hence the retry.
        QTRY_COMPARE(screen->tasks().size(), 2);
        QTRY_VERIFY(screen->rowFor("a"));
        TrashRow *row = screen->rowFor("a");
        // The task number follows the title after a "#".
        QCOMPARE(row->titleLabel()->text(), QStringLiteral("Old plan a #42"));
        // Trashed titles are drawn struck out.
        QVERIFY(row->titleLabel()->textFont().strikeOut());
        QCOMPARE(row->deletedLabel()->text(), deleted);
        QCOMPARE(row->restoreButton()->text(), restore);
        // The buttons of many rows tell apart which task they act on.
        QCOMPARE(row->restoreButton()->accessibleName(), restoreName);
        QCOMPARE(row->deleteButton()->accessibleName(), deleteName);
        QTRY_VERIFY(screen->rowFor("b"));
        QVERIFY(!screen->rowFor("b")->deletedLabel()->isVisible());
        QVERIFY(screen->emptyTrashButton()->isVisible());
        QCOMPARE(screen->emptyTrashButton()->text(),
                 russian ? QStringLiteral("Очистить корзину") : QStringLiteral("Empty trash"));
        s->screenshot(russian ? "trash_ru" : "trash_en");
    }

    // A title longer than the row at 420 px ends in an ellipsis on its one line.
    void longTitleIsCutWithAnEllipsis()
    {
        // At 420 px this title is too long for one line.
        QJsonObject task = trashed("a", "2025-03-12T06:00:00.000Z");
        task.insert("title", "Renew the passport before the summer holidays start in June");
        s->reply("GET", "/api/tasks/trashed", jsonArray({task}));
        auto *screen = s->show<TrashScreen>(420, 600);
        QTRY_VERIFY(screen->rowFor("a"));
        ClampedText *title = screen->rowFor("a")->titleLabel();
        // Waits until layout has given the title a width before asking for its lines.
        QTRY_VERIFY(title->width() > 0);
        const QStringList lines = title->linesFor(title->width());
        QCOMPARE(lines.size(), 1);
        // U+2026 is the single-character ellipsis.
        QVERIFY2(lines.first().endsWith(QChar(0x2026)), qPrintable(lines.first()));
        // The cut line, ellipsis included, must fit the label's width in the label's own font.
        QVERIFY(QFontMetrics(title->textFont()).horizontalAdvance(lines.first()) <= title->width());
        s->screenshot("trash_long_title_420");
    }

    void restoringTheLastTaskShowsTheEmptyText()
    {
        s->reply("GET", "/api/tasks/trashed",
                 jsonArray({trashed("a", "2025-03-12T08:00:00.000Z")}));
        // The restore reply returns the task as it is after the restore.
        s->reply("POST", "/api/tasks/a/restore", json(taskJson("a", "2025-03-10")));
        auto *screen = s->show<TrashScreen>();
        QTRY_VERIFY(screen->rowFor("a"));
        QVERIFY(clickVisible(screen->rowFor("a")->restoreButton()));
        QTRY_COMPARE(s->requestCount("POST", "/api/tasks/a/restore"), 1);
        // With the only task restored, the page switches to its empty mode with its own text and
        // icon, and the empty-trash button hides.
        QTRY_COMPARE(screen->page()->mode(), LazyListPage::Mode::empty);
        QCOMPARE(screen->page()->emptyText()->text(), QStringLiteral("Trash is empty"));
        QCOMPARE(screen->page()->emptyIcon()->name(), QStringLiteral("delete_outline"));
        QVERIFY(!screen->emptyTrashButton()->isVisible());
        // No confirmation for a restore.
        QVERIFY(!s->openModal());
        s->screenshot("trash_empty");
    }

    // Each permanent action: cancelling sends nothing, confirming sends one request.
    void permanentActionsAskFirst_data()
    {
        QTest::addColumn<bool>("wholeTrash");
        QTest::addColumn<bool>("confirm");
        QTest::newRow("delete one, cancel") << false << false;
        QTest::newRow("delete one, confirm") << false << true;
        QTest::newRow("empty trash, cancel") << true << false;
        QTest::newRow("empty trash, confirm") << true << true;
    }
    void permanentActionsAskFirst()
    {
        QFETCH(bool, wholeTrash);
        QFETCH(bool, confirm);
        // Two tasks, so deleting one leaves one, while emptying the trash leaves none.
        s->reply("GET", "/api/tasks/trashed",
                 jsonArray({trashed("a", "2025-03-12T08:00:00.000Z"),
                            trashed("b", "2025-03-11T08:00:00.000Z")}));
        s->reply("DELETE", "/api/tasks/a/permanent", "{}");
        s->reply("DELETE", "/api/tasks/trash/empty", "{}");
        auto *screen = s->show<TrashScreen>(420, 600);
        QTRY_VERIFY(screen->rowFor("a"));
        if (wholeTrash)
            QVERIFY(clickVisible(screen->emptyTrashButton()));
        else
            QVERIFY(clickVisible(screen->rowFor("a")->deleteButton()));
        // The Delete button appearing means the confirmation dialog is open.
        QTRY_VERIFY(s->dialogButton("Delete"));
        const QStringList texts = s->dialogTexts();
        if (wholeTrash) {
            QVERIFY(texts.contains("Empty trash"));
            QVERIFY(texts.contains("All tasks in trash will be permanently deleted. Continue?"));
        } else {
            QVERIFY(texts.contains("Delete permanently?"));
            QVERIFY(texts.contains("The task will be deleted permanently."));
        }
        s->screenshot(wholeTrash ? "trash_empty_dialog" : "trash_delete_dialog");
        QVERIFY(clickVisible(s->dialogButton(confirm ? "Delete" : "Cancel")));
        const QString path = wholeTrash ? "/api/tasks/trash/empty" : "/api/tasks/a/permanent";
        if (confirm) {
            QTRY_COMPARE(s->requestCount("DELETE", path), 1);
            // The screen drops the deleted tasks from its list: both for an emptied trash, one
            // otherwise.
            QTRY_COMPARE(screen->tasks().size(), wholeTrash ? 0 : 1);
        } else {
            // No request is expected, so there is nothing to poll for; a short wait gives a wrong
            // request time to arrive.
            QTest::qWait(100);
            QCOMPARE(s->requestCount("DELETE", path), 0);
            QCOMPARE(screen->tasks().size(), 2);
        }
    }

    void escapeDismissesTheDialog()
    {
        s->reply("GET", "/api/tasks/trashed",
                 jsonArray({trashed("a", "2025-03-12T08:00:00.000Z")}));
        auto *screen = s->show<TrashScreen>();
        QTRY_VERIFY(screen->rowFor("a"));
        QVERIFY(clickVisible(screen->rowFor("a")->deleteButton()));
        QTRY_VERIFY(s->openModal());
        // Escape goes to the focused widget, or to the modal itself when nothing has focus.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget()
                                                    : static_cast<QWidget *>(s->openModal()),
                        Qt::Key_Escape);
        QTRY_VERIFY(!s->openModal());
        QTest::qWait(50);
        // A dismissed dialog must send no delete.
        QCOMPARE(s->requestCount("DELETE", "/api/tasks/a/permanent"), 0);
    }

    void dark()
    {
        s->reply("GET", "/api/tasks/trashed",
                 jsonArray({trashed("a", "2025-03-12T08:00:00.000Z"),
                            trashed("b", "2025-03-09T08:00:00.000Z")}));
        // 900 by 500, English, dark theme.
        auto *screen = s->show<TrashScreen>(900, 500, false, true);
        QTRY_VERIFY(screen->rowFor("b"));
        s->screenshot("trash_dark_wide");
        // Deleted 03-09 08:00 against 03-12 09:00 is three days and an hour, which reads as "3
        // days ago".
        QCOMPARE(screen->rowFor("b")->deletedLabel()->text(), QStringLiteral("Deleted 3 days ago"));
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("russian");
        QTest::addColumn<int>("width");
        // addSweepRows calls the lambda once for each theme, language and width it provides.
        addSweepRows([](const char *tag, bool dark, bool russian, int width) {
            QTest::newRow(tag) << dark << russian << width;
        });
    }
    void screenshots()
    {
        if (screenshotDir().isEmpty())
            QSKIP("KARVO_SCREENSHOT_DIR is not set");
        QFETCH(bool, dark);
        QFETCH(bool, russian);
        QFETCH(int, width);
        // Deleted weeks before the clock, with a title long enough to be cut at narrow widths.
        QJsonObject longTitle = trashed("c", "2025-02-20T08:00:00.000Z");
        longTitle.insert("title", "Submit the quarterly report to the finance team before Friday");
        s->reply("GET", "/api/tasks/trashed",
                 jsonArray({trashed("a", "2025-03-12T08:40:00.000Z"),
                            trashed("b", "2025-03-09T08:00:00.000Z"), longTitle}));
        auto *screen = s->show<TrashScreen>(width, 600, russian, dark);
        QTRY_VERIFY(screen->rowFor("c"));
        QTest::qWait(100);
        // Gives names such as "trash_dark_ru_420".
        s->screenshot(QStringLiteral("trash_%1_%2_%3")
                          .arg(dark ? "dark" : "light", russian ? "ru" : "en")
                          .arg(width));
    }
};

QTEST_MAIN(TestTrashScreen)
#include "test_trash_screen.moc"
