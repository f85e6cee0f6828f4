// Keyboard and accessibility behaviour of the in-window modal: Tab and Shift+Tab stay inside
// the open panel and wrap, nothing under the scrim takes the focus, the focus goes back to
// where it was when the modal closes (also from a modal opened inside another one), Escape
// closes without a result, and the panel is announced as a modal dialog.
#include "components/ui/adaptive_modal.h"
#include "components/ui/app_button.h"
#include "theme/theme_modal.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <QCoroTask>

using namespace karvo;

namespace {

// A window with two line edits that stay under the scrim while a modal is open.
class Host : public QWidget {
public:
    // The two edits are added in this order, so before precedes after in the focus chain, and both
    // sit under the scrim once a modal opens.
    Host()
    {
        resize(800, 600);
        auto *column = new QVBoxLayout(this);
        before = new QLineEdit(this);
        before->setObjectName(QStringLiteral("before"));
        after = new QLineEdit(this);
        after->setObjectName(QStringLiteral("after"));
        column->addWidget(before);
        column->addWidget(after);
    }

    QLineEdit *before;
    QLineEdit *after;
};

// A modal body with an input and two buttons, in this order; the second button runs
// `onSecond` when clicked.
class Body : public QWidget {
public:
    // The prefix names the controls, so focusName() tells which body holds the focus: prefix "m"
    // gives m-input, m-first and m-second. The layout order makes input, first, second the tab
    // order.
    Body(const Theme &theme, const QString &prefix)
    {
        auto *column = new QVBoxLayout(this);
        input = new QLineEdit(this);
        input->setObjectName(prefix + QStringLiteral("-input"));
        first = new AppButton(AppButton::Kind::text, prefix + QStringLiteral(" one"), theme, this);
        first->setObjectName(prefix + QStringLiteral("-first"));
        second =
            new AppButton(AppButton::Kind::filled, prefix + QStringLiteral(" two"), theme, this);
        second->setObjectName(prefix + QStringLiteral("-second"));
        column->addWidget(input);
        column->addWidget(first);
        column->addWidget(second);
    }

    QLineEdit *input;
    AppButton *first;
    AppButton *second;
};

// Key clicks and focus changes need an active window. This returns false if the window never
// becomes active, which the tests check with QVERIFY.
bool activate(QWidget &window)
{
    window.show();
    QApplication::setActiveWindow(&window);
    return QTest::qWaitForWindowActive(&window);
}

QString focusName()
{
    QWidget *w = QApplication::focusWidget();
    return w ? w->objectName() : QStringLiteral("<none>");
}

void pressTab(bool forward)
{
    QWidget *target = QApplication::focusWidget();
    QVERIFY(target);
    // Keys go to the current focus widget, as a real key press would; Shift+Tab arrives as
    // Key_Backtab.
    if (forward)
        QTest::keyClick(target, Qt::Key_Tab);
    else
        QTest::keyClick(target, Qt::Key_Backtab, Qt::ShiftModifier);
}

// Records every widget that takes the focus.
class FocusLog : public QObject {
public:
    FocusLog()
    {
        // Logs only while this object lives, and only the widgets that gain the focus, never the
        // one losing it.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
            if (now)
                names.append(now->objectName());
        });
    }
    QStringList names;
};

} // namespace

class TestAdaptiveModal : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tabCyclesInsideThePanel_data();
    void tabCyclesInsideThePanel();
    void widgetsUnderTheScrimNeverTakeTheFocus();
    void focusReturnsWhenClosed_data();
    void focusReturnsWhenClosed();
    void focusSurvivesAGoneWidget();
    void nestedModalTrapsAndReturnsIntoTheOuter();
    void panelIsAnnouncedAsDialog();
    void heightBoundsAndKeyboard_data();
    void heightBoundsAndKeyboard();
};

void TestAdaptiveModal::tabCyclesInsideThePanel_data()
{
    QTest::addColumn<bool>("forward");
    QTest::addColumn<QStringList>("expected");
    // The modal starts on its first control; four steps go round once and one further.
    QTest::newRow("Tab") << true << QStringList{"m-first", "m-second", "m-input", "m-first"};
    // Going backwards from m-input, the first step wraps to the last control, m-second.
    QTest::newRow("Shift+Tab") << false
                               << QStringList{"m-second", "m-first", "m-input", "m-second"};
}

void TestAdaptiveModal::tabCyclesInsideThePanel()
{
    QFETCH(bool, forward);
    QFETCH(QStringList, expected);
    Theme theme;
    Host host;
    QVERIFY(activate(host));
    host.before->setFocus();
    Body *body = nullptr;
    // The factory has run by the time showAdaptiveModal returns, which the QVERIFY(body) below
    // relies on.
    auto task = showAdaptiveModal<int>(&host, theme, [&](AdaptiveModal &) {
        body = new Body(theme, QStringLiteral("m"));
        return body;
    });
    QVERIFY(body);
    // QTRY_COMPARE waits, in case the focus moves into the panel only once events are processed.
    QTRY_COMPARE(focusName(), QStringLiteral("m-input"));
    QStringList seen;
    for (int i = 0; i < expected.size(); ++i) {
        pressTab(forward);
        seen.append(focusName());
    }
    QCOMPARE(seen, expected);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // Escape ends the task without a value.
    QCOMPARE(QCoro::waitFor(std::move(task)), std::nullopt);
}

void TestAdaptiveModal::widgetsUnderTheScrimNeverTakeTheFocus()
{
    Theme theme;
    Host host;
    QVERIFY(activate(host));
    host.before->setFocus();
    auto task = showAdaptiveModal<int>(
        &host, theme, [&](AdaptiveModal &) { return new Body(theme, QStringLiteral("m")); });
    QTRY_COMPARE(focusName(), QStringLiteral("m-input"));

    FocusLog log;
    // Seven steps each way go more than twice round the three controls, so any escape from the
    // panel would show in the log.
    for (int i = 0; i < 7; ++i)
        pressTab(true);
    for (int i = 0; i < 7; ++i)
        pressTab(false);
    // Guards against a log that passes only because nothing moved.
    QVERIFY(!log.names.isEmpty());
    for (const QString &name : log.names)
        QVERIFY2(name.startsWith(QStringLiteral("m-")), qPrintable(name));

    // Code (a shortcut, a late timer) that focuses a widget under the scrim: the modal takes
    // the focus back at once, onto the control that had it.
    const QString had = focusName();
    host.after->setFocus(Qt::ShortcutFocusReason);
    QCOMPARE(focusName(), had);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(QCoro::waitFor(std::move(task)), std::nullopt);
}

void TestAdaptiveModal::focusReturnsWhenClosed_data()
{
    QTest::addColumn<bool>("withResult");
    QTest::newRow("Escape, no result") << false;
    QTest::newRow("closed with a result") << true;
}

void TestAdaptiveModal::focusReturnsWhenClosed()
{
    QFETCH(bool, withResult);
    Theme theme;
    Host host;
    QVERIFY(activate(host));
    host.after->setFocus();
    auto task = showAdaptiveModal<int>(&host, theme, [&](AdaptiveModal &modal) {
        auto *body = new Body(theme, QStringLiteral("m"));
        connect(body->second, &AppButton::clicked, &modal, [&modal] { modal.closeWith(7); });
        return body;
    });
    QTRY_COMPARE(focusName(), QStringLiteral("m-input"));
    pressTab(false); // onto the second button
    QCOMPARE(focusName(), QStringLiteral("m-second"));
    // Return on the focused second button clicks it, which closes the modal with 7; Escape closes
    // it with no value.
    QTest::keyClick(QApplication::focusWidget(), withResult ? Qt::Key_Return : Qt::Key_Escape);
    // The focus is back on after, where it was when the modal opened. The check comes right after
    // the key, with no wait.
    QCOMPARE(QApplication::focusWidget(), host.after);
    QCOMPARE(QCoro::waitFor(std::move(task)),
             withResult ? std::optional<int>(7) : std::optional<int>());
}

void TestAdaptiveModal::focusSurvivesAGoneWidget()
{
    Theme theme;
    Host host;
    QVERIFY(activate(host));
    host.after->setFocus();
    auto task = showAdaptiveModal<int>(
        &host, theme, [&](AdaptiveModal &) { return new Body(theme, QStringLiteral("m")); });
    QTRY_COMPARE(focusName(), QStringLiteral("m-input"));
    // The widget to return to is deleted while the modal is open; closing must still leave the
    // focus somewhere in the window.
    delete host.after;
    host.after = nullptr;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(QCoro::waitFor(std::move(task)), std::nullopt);
    // The focus left the closed modal for what is left of the window.
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QVERIFY(!focus->objectName().startsWith(QStringLiteral("m-")));
}

void TestAdaptiveModal::nestedModalTrapsAndReturnsIntoTheOuter()
{
    Theme theme;
    Host host;
    QVERIFY(activate(host));
    host.before->setFocus();

    // The outer sheet opens the inner modal (as a date picker would) from its second button.
    std::optional<QCoro::Task<std::optional<int>>> inner;
    ModalOptions sheet;
    sheet.bottomSheet = true;
    sheet.accessibleName = QStringLiteral("Outer");
    auto outer = showAdaptiveModal<int>(
        &host, theme,
        [&](AdaptiveModal &) {
            auto *body = new Body(theme, QStringLiteral("outer"));
            connect(body->second, &AppButton::clicked, body, [&, body] {
                // The inner modal is shown over the outer button, which is the widget it must hand
                // the focus back to.
                inner = showAdaptiveModal<int>(body->second, theme, [&](AdaptiveModal &) {
                    return new Body(theme, QStringLiteral("inner"));
                });
            });
            return body;
        },
        sheet);
    QTRY_COMPARE(focusName(), QStringLiteral("outer-input"));
    pressTab(false);
    QCOMPARE(focusName(), QStringLiteral("outer-second"));
    // Space clicks the focused button, which opens the inner modal at once, as the next check
    // requires.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(inner.has_value());
    QTRY_COMPARE(focusName(), QStringLiteral("inner-input"));

    FocusLog log;
    for (int i = 0; i < 5; ++i)
        pressTab(true);
    for (int i = 0; i < 5; ++i)
        pressTab(false);
    for (const QString &name : log.names)
        QVERIFY2(name.startsWith(QStringLiteral("inner-")), qPrintable(name));

    // Escape closes only the inner modal; the focus is back on the button that opened it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // The outer task is still pending here; only the inner one has finished.
    QCOMPARE(QCoro::waitFor(std::move(*inner)), std::nullopt);
    QCOMPARE(focusName(), QStringLiteral("outer-second"));
    // The outer sheet traps again.
    QStringList seen;
    for (int i = 0; i < 3; ++i) {
        pressTab(true);
        seen.append(focusName());
    }
    // From outer-second, Tab wraps to outer-input, so three steps go round the outer panel once.
    QCOMPARE(seen, (QStringList{"outer-input", "outer-first", "outer-second"}));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(QCoro::waitFor(std::move(outer)), std::nullopt);
    // Closing the outer sheet restores the focus from before any modal opened.
    QCOMPARE(QApplication::focusWidget(), host.before);
}

void TestAdaptiveModal::panelIsAnnouncedAsDialog()
{
    Theme theme;
    Host host;
    QVERIFY(activate(host));
    ModalOptions options;
    options.accessibleName = QStringLiteral("New note");
    // A QPointer, so a modal deleted after closing reads as null rather than dangling.
    QPointer<AdaptiveModal> shown;
    auto task = showAdaptiveModal<int>(
        &host, theme,
        [&](AdaptiveModal &modal) {
            shown = &modal;
            return new Body(theme, QStringLiteral("m"));
        },
        options);
    QVERIFY(shown);
    QAccessibleInterface *panel = QAccessible::queryAccessibleInterface(shown->panel());
    QVERIFY(panel);
    QCOMPARE(panel->role(), QAccessible::Dialog);
    QCOMPARE(panel->text(QAccessible::Name), QStringLiteral("New note"));
    QVERIFY(panel->state().modal);

    // A title set later changes the announced name of the same interface.
    shown->setAccessibleTitle(QStringLiteral("Edit note"));
    QCOMPARE(panel->text(QAccessible::Name), QStringLiteral("Edit note"));
    // dismiss() closes like Escape: no result.
    shown->dismiss();
    QCOMPARE(QCoro::waitFor(std::move(task)), std::nullopt);
}

void TestAdaptiveModal::heightBoundsAndKeyboard_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<int>("preferred");
    QTest::addColumn<bool>("sheet");
    QTest::addColumn<int>("minHeight");
    QTest::addColumn<int>("maxHeight");
    QTest::addColumn<int>("keyboard");
    QTest::addColumn<QRect>("expected");
    // Each row gives the window, the preferred height, sheet or not, the minimum, the maximum, the
    // keyboard height and the expected panel. Here 680 caps the 2000 preferred, and the 520-wide
    // panel is centred: x = (1200 - 520) / 2 = 340, y = (1000 - 680) / 2 = 160.
    QTest::newRow("dialog: fixed maximum below the factor")
        << QSize(1200, 1000) << 2000 << false << 400 << 680 << 0 << QRect(340, 160, 520, 680);
    QTest::newRow("dialog: minimum over short content")
        << QSize(1200, 800) << 100 << false << 400 << 680 << 0 << QRect(340, 200, 520, 400);
    // 420 - 2 × 16 = 388: the margins cut the 400 minimum down, and y = 16.
    QTest::newRow("dialog: minimum over the factor, inside the margins")
        << QSize(1200, 420) << 100 << false << 400 << 680 << 0 << QRect(340, 16, 520, 388);
    // Sheets take the full width and sit on the bottom edge: y = 220 - 200 = 20.
    QTest::newRow("sheet: minimum over the factor")
        << QSize(400, 220) << 100 << true << 200 << 0 << 0 << QRect(0, 20, 400, 200);
    // The keyboard leaves 600 - 250 = 350 pixels; the 300-high sheet sits on top of it at y = 350
    // - 300 = 50.
    QTest::newRow("sheet: rises above the keyboard")
        << QSize(400, 600) << 300 << true << 200 << 0 << 250 << QRect(0, 50, 400, 300);
    // Content of 500 exceeds the 350 left above the keyboard, so the sheet fills that space from y
    // = 0.
    QTest::newRow("sheet: keyboard leaves less than the content")
        << QSize(400, 600) << 500 << true << 200 << 0 << 250 << QRect(0, 0, 400, 350);
}

void TestAdaptiveModal::heightBoundsAndKeyboard()
{
    QFETCH(QSize, window);
    QFETCH(int, preferred);
    QFETCH(bool, sheet);
    QFETCH(int, minHeight);
    QFETCH(int, maxHeight);
    QFETCH(int, keyboard);
    QFETCH(QRect, expected);
    ModalOptions options;
    options.bottomSheet = sheet;
    options.minHeight = minHeight;
    options.maxHeight = maxHeight;
    // The 16 is the margin the third row stays inside; panelGeometry is checked here without any
    // widget.
    QCOMPARE(AdaptiveModal::panelGeometry(window, preferred, options, 16, keyboard), expected);
}

// QTEST_MAIN builds a QApplication, which the widget tests need.
QTEST_MAIN(TestAdaptiveModal)
#include "test_adaptive_modal.moc"
