/*
 * Tests the side navigation menu in its two placements: the column carries a search item, a
 * profile footer and a fixed width of 260, while the drawer has neither and gets a close button
 * instead. Each test builds a SideMenu with the shared theme and pushes a SideMenuState through
 * setState. It then reads items back by section index, directly or through a helper that collects
 * visible labels in display order. Clicks, keys and the close button only emit signals; the
 * selection moves only with a new state. Screenshots are written only when the directory variable
 * is set.
 */
#include "components/ui/icon.h"
#include "screens/home/profile_footer.h"
#include "screens/home/side_menu.h"
#include "theme/theme.h"

#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTest>

using namespace karvo;

class TestSideMenu : public QObject {
    Q_OBJECT

    Theme theme;

    // Baseline state for every test: tasks selected, nonzero overdue and suggestion counts, and
    // administrator set so the admin items show; tests copy it and change one field.
    static SideMenuState sampleState()
    {
        SideMenuState state;
        state.selectedIndex = Section::tasks;
        state.overdueCount = 3;
        state.userName = QStringLiteral("Anna Petrova");
        state.subtitle = QStringLiteral("anna@example.org");
        state.avatarSeed = QStringLiteral("user-1");
        state.administrator = true;
        state.suggestionsCount = 4;
        return state;
    }

    // Walks the section indices in display order, with 11 first (the column test expects "Search"
    // first, and all twelve show there) and 12 last. It keeps the labels of items that exist and
    // are visible relative to the menu; isVisibleTo works without showing the widget. A null item,
    // as search is in the drawer, is skipped rather than dereferenced.
    QStringList visibleItemLabels(const SideMenu &menu)
    {
        QStringList labels;
        for (int index : {11, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12}) {
            if (SideMenuItem *item = menu.item(index); item && item->isVisibleTo(&menu))
                labels << item->label();
        }
        return labels;
    }

private Q_SLOTS:
    // With administrator set, the column shows all twelve items, the two admin ones last. The
    // drawer has no search item and no footer, but a close button whose single click emits
    // closeRequested exactly once.
    void columnAndDrawerParts()
    {
        SideMenu column(SideMenu::Placement::column, theme, QStringLiteral("karvo.example"));
        column.setState(sampleState());
        QCOMPARE(column.width(), 260);
        QVERIFY(column.item(Section::search));
        QVERIFY(column.profileFooter());
        QVERIFY(!column.closeButton());
        QCOMPARE(
            visibleItemLabels(column),
            QStringList({"Search", "Tasks", "Kanban", "Calendar", "Important", "Overdue",
                         "Completed", "Notes", "Trash", "Settings", "Statistics", "Suggestions"}));

        SideMenu drawer(SideMenu::Placement::drawer, theme, QStringLiteral("karvo.example"));
        drawer.setState(sampleState());
        QVERIFY(!drawer.item(Section::search));
        QVERIFY(!drawer.profileFooter());
        QVERIFY(drawer.closeButton());
        QCOMPARE(drawer.closeButton()->accessibleName(), QStringLiteral("Close menu"));
        QSignalSpy closed(&drawer, &SideMenu::closeRequested);
        QTest::mouseClick(drawer.closeButton(), Qt::LeftButton);
        QCOMPARE(closed.size(), 1);
    }

    // The overdue badge shows its count in full (150 stays "150"), while suggestions cap at "99+"
    // above 99 and show 99 as "99". A zero count gives an empty badge, and overdue turns to alert
    // from a count of 1.
    void badges_data()
    {
        QTest::addColumn<int>("overdue");
        QTest::addColumn<int>("suggestions");
        QTest::addColumn<QString>("overdueBadge");
        QTest::addColumn<bool>("overdueRed");
        QTest::addColumn<QString>("suggestionsBadge");
        QTest::newRow("none") << 0 << 0 << "" << false << "";
        QTest::newRow("150 overdue in full, 100 suggestions capped")
            << 150 << 100 << "150" << true << "99+";
        QTest::newRow("99 suggestions in full") << 1 << 99 << "1" << true << "99";
    }
    void badges()
    {
        QFETCH(int, overdue);
        QFETCH(int, suggestions);
        QFETCH(QString, overdueBadge);
        QFETCH(bool, overdueRed);
        QFETCH(QString, suggestionsBadge);
        SideMenu menu(SideMenu::Placement::column, theme, QString());
        SideMenuState state = sampleState();
        state.overdueCount = overdue;
        state.suggestionsCount = suggestions;
        menu.setState(state);
        QCOMPARE(menu.item(Section::overdue)->badge(), overdueBadge);
        QCOMPARE(menu.item(Section::overdue)->isAlert(), overdueRed);
        QCOMPARE(menu.item(Section::suggestions)->badge(), suggestionsBadge);
        // The tag stays whatever the count.
        QCOMPARE(menu.item(Section::suggestions)->tag(), QStringLiteral("admin"));
        QCOMPARE(menu.item(Section::statistics)->tag(), QStringLiteral("admin"));
    }

    // Only the two admin-tagged items hide without administrator rights, leaving 10 of the 12
    // labels.
    void nonAdministratorSeesNoAdminItems()
    {
        SideMenu menu(SideMenu::Placement::column, theme, QString());
        SideMenuState state = sampleState();
        state.administrator = false;
        menu.setState(state);
        QVERIFY(!visibleItemLabels(menu).contains("Statistics"));
        QVERIFY(!visibleItemLabels(menu).contains("Suggestions"));
        QCOMPARE(visibleItemLabels(menu).size(), 10);
    }

    // A click only emits selected with its section; the highlight stays on tasks until the owner
    // passes a new state. Selecting the profile section highlights none of the twelve items, and a
    // click on the footer emits profileRequested.
    void selectionFollowsTheStateOnly()
    {
        SideMenu menu(SideMenu::Placement::column, theme, QString());
        menu.setState(sampleState());
        QVERIFY(menu.item(Section::tasks)->isSelected());
        QSignalSpy chosen(&menu, &SideMenu::selected);
        QTest::mouseClick(menu.item(Section::trash), Qt::LeftButton);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.at(0).at(0).toInt(), Section::trash);
        // A click asks; the owner decides.
        QVERIFY(!menu.item(Section::trash)->isSelected());
        QVERIFY(menu.item(Section::tasks)->isSelected());

        SideMenuState profile = sampleState();
        profile.selectedIndex = Section::profile;
        menu.setState(profile);
        // Covers every index the label helper walks, naming the failing one in the message.
        for (int index : {11, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12})
            QVERIFY2(!menu.item(index)->isSelected(), qPrintable(QString::number(index)));

        QSignalSpy profileAsked(&menu, &SideMenu::profileRequested);
        QTest::mouseClick(menu.profileFooter(), Qt::LeftButton);
        QCOMPARE(profileAsked.size(), 1);
    }

    // The locale is set before the state so the labels are built in Russian; the accessible name
    // follows the label.
    void russianLabels()
    {
        SideMenu menu(SideMenu::Placement::column, theme, QString());
        menu.setLocale(QLocale(QLocale::Russian));
        menu.setState(sampleState());
        QCOMPARE(
            visibleItemLabels(menu),
            QStringList({u"Поиск"_qs, u"Задачник"_qs, u"Канбан"_qs, u"Календарь"_qs, u"Важные"_qs,
                         u"Просроченные"_qs, u"Завершённые"_qs, u"Записи"_qs, u"Корзина"_qs,
                         u"Настройки"_qs, u"Статистика"_qs, u"Предложения"_qs}));
        QCOMPARE(menu.item(Section::kanban)->accessibleName(), u"Канбан"_qs);
    }

    // Focus and key handling need a shown, active window, so the menu is a child of one. Down from
    // tasks goes to kanban. Two Ups then go back through tasks to search, and Space on search
    // emits selected.
    void keyboard()
    {
        QWidget window;
        auto *menu = new SideMenu(SideMenu::Placement::column, theme, QString(), &window);
        menu->setState(sampleState());
        window.resize(260, 760);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        menu->item(Section::tasks)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), menu->item(Section::kanban));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), menu->item(Section::search));
        QSignalSpy chosen(menu, &SideMenu::selected);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.at(0).at(0).toInt(), Section::search);
        // Tab walks every item and reaches the footer.
        QSet<QWidget *> reached;
        // Twenty Tab presses go past all items; the set ignores repeats, and a sample of items
        // across the list plus the footer must be among the widgets reached.
        for (int i = 0; i < 20; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached.insert(QApplication::focusWidget());
        }
        for (int index : {11, 0, 4, 8, 9, 12})
            QVERIFY(reached.contains(menu->item(index)));
        QVERIFY(reached.contains(menu->profileFooter()));
    }

    void screenshots()
    {
        // Skipped unless the variable names a directory, which is created if absent.
        const QString dir = qEnvironmentVariable("KARVO_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("KARVO_SCREENSHOT_DIR not set");
        QDir().mkpath(dir);
        // Eight images: light and dark, English and Russian, column and drawer, each with a fresh
        // theme.
        for (bool dark : {false, true}) {
            for (bool russian : {false, true}) {
                for (auto placement : {SideMenu::Placement::column, SideMenu::Placement::drawer}) {
                    Theme shot(dark);
                    SideMenu menu(placement, shot, QStringLiteral("karvo.example"));
                    if (russian)
                        menu.setLocale(QLocale(QLocale::Russian));
                    SideMenuState state = sampleState();
                    // 150 overdue shows the full count, while 120 suggestions shows the capped
                    // badge.
                    state.overdueCount = 150;
                    state.suggestionsCount = 120;
                    menu.setState(state);
                    menu.resize(260, 760);
                    QTest::qWait(250); // the selection fill settles
                    menu.grab().save(
                        QStringLiteral("%1/side_menu_%2_%3_%4.png")
                            .arg(dir, dark ? "dark" : "light", russian ? "ru" : "en",
                                 placement == SideMenu::Placement::drawer ? "drawer" : "column"));
                }
            }
        }
    }
};

QTEST_MAIN(TestSideMenu)
#include "test_side_menu.moc"
