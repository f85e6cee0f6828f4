// The UI kit: busy buttons, the password eye, modal sizing and results, the pickers in both
// languages, live theme changes, and (with KARVO_SCREENSHOT_DIR set) screenshots of a
// gallery of the kit in light and dark, English and Russian.
#include "components/ui/adaptive_modal.h"
#include "components/ui/app_button.h"
#include "components/ui/app_chip.h"
#include "components/ui/app_switch.h"
#include "components/ui/badge.h"
#include "components/ui/confirm_dialog.h"
#include "components/ui/date_picker.h"
#include "components/ui/icon.h"
#include "components/ui/keyboard_context_menu.h"
#include "components/ui/label_style.h"
#include "components/ui/next_turn_timer.h"
#include "components/ui/progress_ring.h"
#include "components/ui/rounded_input.h"
#include "components/ui/rounded_panel.h"
#include "components/ui/segmented_control.h"
#include "components/ui/snackbar.h"
#include "components/ui/time_picker.h"
#include "theme/theme_modal.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <QCoroTask>

using namespace karvo;

// Registers UiLanguage with the meta-type system so it can serve as a QTest data column and be
// read back with QFETCH.
Q_DECLARE_METATYPE(karvo::UiLanguage)

namespace {

// The focusable controls of the kit, for the keyboard tests.
enum class Control {
    filledButton,
    outlinedButton,
    textButton,
    chip,
    selectedChip,
    // The off and on rows check that the ring shows and is cleared over either switch state.
    switchOff,
    switchOn,
    segment,
    selectedSegment,
    eyeButton,
    iconButton,
};

} // namespace

// Registers Control the same way, so the keyboard tests can use it as a data column.
Q_DECLARE_METATYPE(Control)

namespace {

// QCoro::waitFor runs an event loop until the task finishes, so a test can read a modal's optional
// result in place.
template <typename T> std::optional<T> waitFor(QCoro::Task<std::optional<T>> task)
{
    return QCoro::waitFor(std::move(task));
}

// A window showing one of each part of the kit.
class Gallery : public QWidget {
public:
    // Only a reference to the theme is kept, so the theme must outlive the gallery; every widget
    // in it is given the same theme.
    Gallery(const Theme &theme, UiLanguage language) : _theme(theme)
    {
        const bool ru = language == UiLanguage::russian;
        // Picks the English or the Russian literal, each decoded from UTF-8; no translation lookup
        // is involved.
        auto tr = [ru](const char *en, const char *r) {
            return ru ? QString::fromUtf8(r) : QString::fromUtf8(en);
        };
        resize(760, 760);
        setAutoFillBackground(true);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(32, 28, 32, 28);
        column->setSpacing(14);

        // The title uses a 22-px nominal at weight 700 through the theme, so it follows the text
        // scale.
        auto *title = new QLabel(tr("Karvo UI kit", "Набор элементов Карво"), this);
        title->setFont(theme.font(22, 700));
        column->addWidget(title);

        auto *buttons = new QHBoxLayout;
        auto *start =
            new AppButton(AppButton::Kind::filled,
                          tr("Start without registration", "Начать без регистрации"), theme, this);
        start->setHeight(52);
        auto *signIn = new AppButton(AppButton::Kind::outlined,
                                     tr("Sign in with password", "Войти с паролем"), theme, this);
        signIn->setIconName(QStringLiteral("lock_outline"));
        signIn->setHeight(52);
        buttons->addWidget(start);
        buttons->addWidget(signIn);
        column->addLayout(buttons);

        auto *row2 = new QHBoxLayout;
        auto *busy = new AppButton(AppButton::Kind::filled, tr("Sign In", "Войти"), theme, this);
        // Busy, disabled-by-state and text buttons stand side by side so one shot shows each look.
        busy->setBusy(true);
        auto *disabled = new AppButton(AppButton::Kind::filled,
                                       tr("Register", "Зарегистрироваться"), theme, this);
        disabled->setDisabledByState(true);
        auto *text = new AppButton(AppButton::Kind::text, tr("Forgot password?", "Забыли пароль?"),
                                   theme, this);
        row2->addWidget(busy);
        row2->addWidget(disabled);
        row2->addWidget(text);
        column->addLayout(row2);

        auto *user = new RoundedInput(tr("Username", "Логин"), tr("your username", "ваш логин"),
                                      QStringLiteral("person_outline"), theme, this);
        user->setText(QStringLiteral("anna"));
        auto *password =
            new RoundedInput(tr("Password", "Пароль"), tr("your password", "ваш пароль"),
                             QStringLiteral("lock_outline"), theme, this);
        // The password input is made obscurable before its text is set, so the gallery shows a
        // masked value beside its eye button.
        password->setObscurable(true);
        password->setText(QStringLiteral("secret1"));
        auto *email = new RoundedInput(tr("Email", "Почта"), QStringLiteral("name@example.com"),
                                       QStringLiteral("email_outlined"), theme, this);
        column->addWidget(user);
        column->addWidget(password);
        column->addWidget(email);

        auto *chips = new QHBoxLayout;
        chips->setSpacing(8);
        const QStringList rules{tr("Daily", "Ежедневно"), tr("Weekly", "Еженедельно"),
                                tr("Monthly", "Ежемесячно"), tr("Yearly", "Ежегодно")};
        for (int i = 0; i < rules.size(); ++i) {
            auto *chip = new AppChip(rules[i], theme, this);
            // Only the second chip, Weekly, is selected, so the shot shows one selected chip and
            // three unselected ones.
            chip->setSelected(i == 1);
            chips->addWidget(chip);
        }
        chips->addStretch(1);
        column->addLayout(chips);

        auto *segments = new SegmentedControl(theme, this);
        segments->addSegment(tr("Light", "Светлая"), QStringLiteral("light_mode"));
        segments->addSegment(tr("Dark", "Тёмная"), QStringLiteral("dark_mode"));
        segments->addSegment(tr("System", "Системная"), QStringLiteral("settings_brightness"));
        // The selected segment follows the theme mode: Dark when dark, Light otherwise; System is
        // never preselected.
        segments->setCurrentIndex(theme.isDark() ? 1 : 0);
        column->addWidget(segments);

        auto *misc = new QHBoxLayout;
        misc->setSpacing(14);
        auto *on = new AppSwitch(tr("Reminders", "Напоминания"), theme, this);
        on->setChecked(true);
        auto *off = new AppSwitch(tr("Telegram", "Telegram"), theme, this);
        auto *badge = new Badge(theme, this);
        badge->setCount(3);
        auto *cap = new Badge(theme, this);
        // The second badge swaps in the accent style function in place of the default one.
        cap->setStyleFunction(&BadgeStyle::accent);
        cap->setCount(120, 100);
        // One ring keeps its default value; the other is set to 0.65.
        auto *ring = new ProgressRing(theme, this);
        auto *half = new ProgressRing(theme, this);
        half->setValue(0.65);
        misc->addWidget(on);
        misc->addWidget(off);
        misc->addWidget(badge);
        misc->addWidget(cap);
        misc->addWidget(ring);
        misc->addWidget(half);
        for (const char *name : {"star", "check_circle", "delete_outline", "calendar_today",
                                 "edit_note", "warning_amber_rounded"}) {
            auto *icon =
                new IconButton(QString::fromLatin1(name), QString::fromLatin1(name), theme, this);
            misc->addWidget(icon);
        }
        misc->addStretch(1);
        column->addLayout(misc);
        column->addWidget(new Divider(theme, this));

        auto *caption = new QLabel(tr("Without registration — data is stored on device.",
                                      "Без регистрации — данные хранятся на устройстве."),
                                   this);
        // A QLabel paints with WindowText, so the caption's colour goes into that palette role
        // next to its font.
        const TextStyle cs = AppTextStyles::caption(theme);
        caption->setFont(cs.font);
        QPalette cp = caption->palette();
        cp.setColor(QPalette::WindowText, cs.color);
        caption->setPalette(cp);
        column->addWidget(caption);
        column->addStretch(1);

        // The window background and text follow later theme changes through this connection; the
        // child widgets are not touched here.
        connect(&theme, &Theme::changed, this, [this] { _applyTheme(); });
        // Called once now as well, so the first paint already uses the current colours.
        _applyTheme();
    }

private:
    void _applyTheme()
    {
        QPalette p = palette();
        p.setColor(QPalette::Window, _theme.colors().windowBackground);
        p.setColor(QPalette::WindowText, _theme.colors().text);
        setPalette(p);
    }

    // A reference, not a copy: the gallery sees every later change made to the same Theme.
    const Theme &_theme;
};

// A window with a line edit that holds the focus first, the control after it and another
// line edit after that.
class ControlHost : public QWidget {
public:
    // The start widget holds the focus first, so one Tab must land on target; the focus and key
    // tests rely on that order.
    ControlHost(Control control, const Theme &theme)
    {
        resize(360, 220);
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, theme.colors().windowBackground);
        setPalette(p);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(24, 24, 24, 24);
        // Created before the control, so it comes earlier in the default tab order, which follows
        // creation order.
        start = new QLineEdit(this);
        column->addWidget(start);
        switch (control) {
        case Control::filledButton:
            target = new AppButton(AppButton::Kind::filled, QStringLiteral("Sign In"), theme, this);
            break;
        case Control::outlinedButton:
            target = new AppButton(AppButton::Kind::outlined,
                                   QStringLiteral("Sign in with password"), theme, this);
            break;
        case Control::textButton:
            target = new AppButton(AppButton::Kind::text, QStringLiteral("Forgot password?"), theme,
                                   this);
            break;
        case Control::chip:
        case Control::selectedChip: {
            auto *chip = new AppChip(QStringLiteral("Weekly"), theme, this);
            chip->setSelected(control == Control::selectedChip);
            target = chip;
            break;
        }
        case Control::switchOff:
        case Control::switchOn: {
            auto *toggle = new AppSwitch(QStringLiteral("Reminders"), theme, this);
            toggle->setChecked(control == Control::switchOn);
            target = toggle;
            break;
        }
        case Control::segment:
        case Control::selectedSegment: {
            // Three segments; the unselected row selects the second one, the selected row the
            // first, while segment 0 is the target in both.
            segments = new SegmentedControl(theme, this);
            for (const char *label : {"Light", "Dark", "System"})
                segments->addSegment(QString::fromLatin1(label));
            segments->setCurrentIndex(control == Control::selectedSegment ? 0 : 1);
            // The whole row is laid out, but only its first segment is the target.
            column->addWidget(segments);
            target = segments->segment(0);
            break;
        }
        case Control::eyeButton:
            input = new RoundedInput(QStringLiteral("Password"), QStringLiteral("your password"),
                                     QStringLiteral("lock_outline"), theme, this);
            input->setObscurable(true);
            column->addWidget(input);
            // The input's own line edit sits just before the eye in tab order, so it replaces the
            // plain line edit as start; the plain one stays first in the window.
            start = input->lineEdit();
            target = input->eyeButton();
            break;
        case Control::iconButton:
            target = new IconButton(QStringLiteral("delete_outline"), QStringLiteral("Delete"),
                                    theme, this);
            break;
        }
        // For segments and the input, the target is a child of a widget already in the layout;
        // bare controls are added here, left-aligned.
        if (!segments && !input)
            column->addWidget(target, 0, Qt::AlignLeft);
        // A trailing line edit gives Tab somewhere to go after the target when the tests leave the
        // control.
        column->addWidget(new QLineEdit(this));
        column->addStretch(1);
    }

    // start and target are set for every Control value; segments is set only in the segment cases
    // and input only for the eye button.
    QWidget *start = nullptr;
    QAbstractButton *target = nullptr;
    SegmentedControl *segments = nullptr;
    RoundedInput *input = nullptr;
};

// True when pixel a is fully opaque and each of its channels is within 3 of b.
bool sameColor(QRgb a, const QColor &b)
{
    return qAlpha(a) == 255 && std::abs(qRed(a) - b.red()) <= 3 &&
           std::abs(qGreen(a) - b.green()) <= 3 && std::abs(qBlue(a) - b.blue()) <= 3;
}

// Keyboard focus and Tab only take effect in an active window, so callers verify the result of the
// wait before pressing keys.
bool showWindow(QWidget &window)
{
    window.show();
    QApplication::setActiveWindow(&window);
    return QTest::qWaitForWindowActive(&window);
}

// The modal currently open over `window` (closed ones linger until deleted).
AdaptiveModal *openModal(QWidget *window)
{
    // findChildren also returns modals that have finished but are not yet deleted, so the first
    // one still open is taken.
    for (auto *m : window->findChildren<AdaptiveModal *>())
        if (!m->isFinished())
            return m;
    return nullptr;
}

QString shotDir()
{
    // Empty when the variable is unset, which turns saveShot into a no-op.
    return qEnvironmentVariable("KARVO_SCREENSHOT_DIR");
}

void saveShot(QWidget *w, const QString &name)
{
    if (shotDir().isEmpty())
        return;
    // mkpath creates any missing parent folders and also succeeds when the folder already exists.
    QDir().mkpath(shotDir());
    // The file is the given name with a .png suffix inside the screenshot folder; a failed save
    // fails the test.
    QVERIFY(w->grab().save(shotDir() + QLatin1Char('/') + name + QStringLiteral(".png")));
}

} // namespace

class TestUiKit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void busyButtonIsDisabledAndShowsRing();
    void eyeButtonTogglesEchoMode();
    void focusRingShowsForKeyboardFocus_data();
    void focusRingShowsForKeyboardFocus();
    void mouseFocusShowsNoRing();
    void keysActivateFocusedControl_data();
    void keysActivateFocusedControl();
    void tabReachesTheEyeButton();
    void chipsKeepNoState();
    void segmentedControlByKeyboard();
    void modalSizeIsClamped_data();
    void modalSizeIsClamped();
    void modalReturnsItsResult();
    void modalWithoutResult();
    void confirmDialog();
    void pickerNames_data();
    void pickerNames();
    void datePickerStaysInRange();
    void timePickerIs24HourAndWraps();
    void widgetsFollowTheTheme();
    void snackbarReplacesPrevious();
    void shiftF10OpensTheFocusedControlsMenu();
    void gallery_data();
    void gallery();
    void roundedPanelPaintsItsShape_data();
    void roundedPanelPaintsItsShape();
    void nextTurnTimerCallsOnce();
    void labelColourHoldsInsideAButton();
};

// A click counts once while the button is idle, then is ignored while it is busy.
void TestUiKit::busyButtonIsDisabledAndShowsRing()
{
    Theme theme;
    AppButton button(AppButton::Kind::filled, QStringLiteral("Sign In"), theme);
    button.resize(300, 48);
    button.show();
    QSignalSpy clicked(&button, &AppButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);

    // Busy disables the button and shows a spinning ProgressRing among its children.
    button.setBusy(true);
    QVERIFY(!button.isEnabled());
    auto *ring = button.findChild<ProgressRing *>();
    QVERIFY(ring && ring->isVisible() && ring->isSpinning());
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);

    // Disabled by the caller too: leaving busy keeps it disabled.
    button.setDisabledByState(true);
    button.setBusy(false);
    QVERIFY(!button.isEnabled());
    QVERIFY(!ring->isVisible());
    // The button is enabled again only when it is neither busy nor disabled by state: the two
    // flags combine.
    button.setDisabledByState(false);
    QVERIFY(button.isEnabled());
    // The accessible name is the label text.
    QCOMPARE(button.accessibleName(), QStringLiteral("Sign In"));
}

void TestUiKit::eyeButtonTogglesEchoMode()
{
    Theme theme;
    RoundedInput input(QStringLiteral("Password"), QStringLiteral("your password"),
                       QStringLiteral("lock_outline"), theme);
    // Until setObscurable is called there is no eye button at all, and the text shows in plain
    // form.
    QCOMPARE(input.lineEdit()->echoMode(), QLineEdit::Normal);
    QVERIFY(!input.eyeButton());
    input.setObscurable(true);
    input.show();
    QCOMPARE(input.lineEdit()->echoMode(), QLineEdit::Password);
    // The eye shows visibility_outlined while the text is hidden and visibility_off_outlined while
    // it is shown.
    QCOMPARE(input.eyeButton()->iconName(), QStringLiteral("visibility_outlined"));

    QSignalSpy spy(&input, &RoundedInput::obscuredChanged);
    QTest::mouseClick(input.eyeButton(), Qt::LeftButton);
    QCOMPARE(input.lineEdit()->echoMode(), QLineEdit::Normal);
    QCOMPARE(input.eyeButton()->iconName(), QStringLiteral("visibility_off_outlined"));
    QTest::mouseClick(input.eyeButton(), Qt::LeftButton);
    QCOMPARE(input.lineEdit()->echoMode(), QLineEdit::Password);
    // Each click toggles the echo mode and emits obscuredChanged once, so two clicks give two
    // signals.
    QCOMPARE(spy.count(), 2);
    QCOMPARE(input.accessibleName(), QStringLiteral("Password"));
    QVERIFY(!input.eyeButton()->accessibleName().isEmpty());
}

void TestUiKit::focusRingShowsForKeyboardFocus_data()
{
    QTest::addColumn<Control>("control");
    QTest::addColumn<bool>("dark");
    // Each of the 11 controls runs in light and in dark, 22 rows, since the ring must stand apart
    // from either background.
    const std::pair<const char *, Control> controls[] = {
        {"filled button", Control::filledButton},
        {"outlined button", Control::outlinedButton},
        {"text button", Control::textButton},
        {"chip", Control::chip},
        {"selected chip", Control::selectedChip},
        {"switch off", Control::switchOff},
        {"switch on", Control::switchOn},
        {"segment", Control::segment},
        {"selected segment", Control::selectedSegment},
        {"eye button", Control::eyeButton},
        {"icon button", Control::iconButton},
    };
    for (const auto &[name, control] : controls) {
        QTest::addRow("%s, light", name) << control << false;
        QTest::addRow("%s, dark", name) << control << true;
    }
}

void TestUiKit::focusRingShowsForKeyboardFocus()
{
    QFETCH(Control, control);
    QFETCH(bool, dark);
    Theme theme(dark);
    ControlHost host(control, theme);
    QVERIFY(showWindow(host));
    // The focus is placed with a mouse reason, and the target is grabbed before it has focus, so
    // the later image can be compared with a plain paint.
    host.start->setFocus(Qt::MouseFocusReason);
    QVERIFY(host.start->hasFocus());
    QWidget *target = host.target;
    const QImage before = target->grab().toImage();

    // Tab gives the focus with a Tab reason, the case that must draw the ring.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), target);
    const QImage after = target->grab().toImage();
    QVERIFY(after != before);
    // A 2-px ring in the accent colour along the top edge, then a gap that sets it apart.
    const QColor accent = theme.colors().accent;
    const int x = target->width() / 2;
    // top is where a square of side min(width, height) starts when centred vertically: for a 100 ×
    // 40 control it is 0, for a 40 × 100 one (100 − 40) / 2 = 30.
    const int top = (target->height() - std::min(target->width(), target->height())) / 2;
    // Row top + 1 lies inside the 2-px ring and must be the accent; on failure the message prints
    // the pixel that was found.
    QVERIFY2(sameColor(after.pixel(x, top + 1), accent),
             qPrintable(QColor(after.pixel(x, top + 1)).name(QColor::HexArgb)));
    // Row top + 3 is past the ring and must not be the accent, so the check fails if the ring runs
    // into the gap.
    QVERIFY(!sameColor(after.pixel(x, top + 3), accent));
    // A tag such as "switch on, light" becomes a file name like focus-switch-on-light.
    QString tag = QString::fromLatin1(QTest::currentDataTag());
    saveShot(&host, QStringLiteral("focus-") + tag.replace(QLatin1String(", "), QLatin1String("-"))
                                                   .replace(QLatin1Char(' '), QLatin1Char('-')));

    // Leaving by Tab takes the ring away.
    QTest::keyClick(target, Qt::Key_Tab);
    QVERIFY(!target->hasFocus());
    // Once the focus has gone, the target must paint exactly as it did before it had focus.
    QCOMPARE(target->grab().toImage(), before);
}

void TestUiKit::mouseFocusShowsNoRing()
{
    Theme theme;
    ControlHost host(Control::textButton, theme);
    QVERIFY(showWindow(host));
    auto *button = host.target;
    const QColor accent = theme.colors().accent;
    // Row 1 at mid-width lies where the ring would be drawn.
    const QPoint ringPixel(button->width() / 2, 1);

    // A click focuses the button (as it did) but draws no ring.
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(button->hasFocus());
    QVERIFY(!sameColor(button->grab().toImage().pixel(ringPixel), accent));

    // Back by Backtab: the ring shows; a click on it takes the ring away again.
    QTest::keyClick(button, Qt::Key_Tab);
    // Tab forward and then Backtab return the focus with a keyboard reason, which does show the
    // ring.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QVERIFY(button->hasFocus());
    QVERIFY(sameColor(button->grab().toImage().pixel(ringPixel), accent));
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(button->hasFocus());
    QVERIFY(!sameColor(button->grab().toImage().pixel(ringPixel), accent));
}

void TestUiKit::keysActivateFocusedControl_data()
{
    QTest::addColumn<Control>("control");
    QTest::addColumn<int>("key");
    // 7 controls × 3 keys gives 21 rows; Space, Return and Enter must each click exactly once.
    const std::pair<const char *, Control> controls[] = {
        {"filled button", Control::filledButton},
        {"text button", Control::textButton},
        {"chip", Control::chip},
        {"switch", Control::switchOff},
        {"segment", Control::segment},
        {"eye button", Control::eyeButton},
        {"icon button", Control::iconButton},
    };
    // The keys go into an int column and are turned back with Qt::Key(key) when sent.
    const std::pair<const char *, Qt::Key> keys[] = {
        {"space", Qt::Key_Space}, {"return", Qt::Key_Return}, {"enter", Qt::Key_Enter}};
    for (const auto &[name, control] : controls)
        for (const auto &[keyName, key] : keys)
            QTest::addRow("%s, %s", name, keyName) << control << int(key);
}

void TestUiKit::keysActivateFocusedControl()
{
    QFETCH(Control, control);
    QFETCH(int, key);
    Theme theme;
    ControlHost host(control, theme);
    QVERIFY(showWindow(host));
    host.start->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QAbstractButton *target = host.target;
    QVERIFY(target->hasFocus());
    QSignalSpy clicked(target, &QAbstractButton::clicked);
    // Only the segment rows give activations to count; the other rows never look at this spy.
    QSignalSpy activated(host.segments, &SegmentedControl::activated);
    // The checked state before the key, compared afterwards for controls that must not toggle.
    const bool checked = target->isChecked();

    QTest::keyClick(target, Qt::Key(key));
    QCOMPARE(clicked.count(), 1);
    switch (control) {
    case Control::chip:
        QVERIFY(!target->isChecked()); // the owner selects it, not the chip
        break;
    case Control::switchOff:
        QVERIFY(target->isChecked());
        break;
    case Control::segment:
        // Segment 0 started unselected (index 1), so the key moves the selection to it and reports
        // exactly one activation.
        QCOMPARE(host.segments->currentIndex(), 0);
        QCOMPARE(activated.count(), 1);
        break;
    case Control::eyeButton:
        QVERIFY(!host.input->isObscured());
        QCOMPARE(host.input->lineEdit()->echoMode(), QLineEdit::Normal);
        break;
    default:
        QCOMPARE(target->isChecked(), checked);
        break;
    }
    // A key held down does not click again and again.
    QKeyEvent repeat(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(target, &repeat);
    QCOMPARE(clicked.count(), 1);
}

void TestUiKit::tabReachesTheEyeButton()
{
    Theme theme;
    QWidget window;
    window.resize(420, 320);
    auto *column = new QVBoxLayout(&window);
    // Created in the order username, password, submit; the eye comes only later, when
    // setObscurable runs.
    auto *login = new RoundedInput(QStringLiteral("Username"), QStringLiteral("your username"),
                                   QStringLiteral("person_outline"), theme, &window);
    auto *password = new RoundedInput(QStringLiteral("Password"), QStringLiteral("your password"),
                                      QStringLiteral("lock_outline"), theme, &window);
    auto *submit =
        new AppButton(AppButton::Kind::filled, QStringLiteral("Sign In"), theme, &window);
    column->addWidget(login);
    column->addWidget(password);
    column->addWidget(submit);
    // Made obscurable after the button exists, as a screen may do.
    password->setObscurable(true);
    QVERIFY(showWindow(window));

    login->lineEdit()->setFocus();
    QTest::keyClick(login->lineEdit(), Qt::Key_Tab);
    QVERIFY(password->lineEdit()->hasFocus());
    // Text typed while hidden must survive the change of echo mode, as checked after the toggle.
    QTest::keyClicks(password->lineEdit(), QStringLiteral("secret1"));
    QTest::keyClick(password->lineEdit(), Qt::Key_Tab);
    IconButton *eye = password->eyeButton();
    QVERIFY(eye->hasFocus());
    // The eye's name says what a press does, "Show password" while the text is hidden, and the
    // accessibility interface reports the same name.
    QCOMPARE(eye->accessibleName(), QStringLiteral("Show password"));
    QCOMPARE(QAccessible::queryAccessibleInterface(eye)->text(QAccessible::Name),
             QStringLiteral("Show password"));

    QTest::keyClick(eye, Qt::Key_Space);
    QCOMPARE(password->lineEdit()->echoMode(), QLineEdit::Normal);
    // After the toggle the name flips to the opposite action.
    QCOMPARE(eye->accessibleName(), QStringLiteral("Hide password"));
    QCOMPARE(password->text(), QStringLiteral("secret1"));

    // Though created after the submit button, the eye sits between the password field and submit
    // in both Tab and Backtab order.
    QTest::keyClick(eye, Qt::Key_Tab);
    QVERIFY(submit->hasFocus());
    QTest::keyClick(submit, Qt::Key_Backtab);
    QVERIFY(eye->hasFocus());
    QTest::keyClick(eye, Qt::Key_Backtab);
    QVERIFY(password->lineEdit()->hasFocus());

    // Without the eye the Tab order goes straight on.
    password->setObscurable(false);
    // Clearing obscurable removes the eye entirely rather than hiding it.
    QVERIFY(!password->eyeButton());
    QTest::keyClick(password->lineEdit(), Qt::Key_Tab);
    QVERIFY(submit->hasFocus());
}

void TestUiKit::chipsKeepNoState()
{
    Theme theme;
    QWidget window;
    auto *row = new QHBoxLayout(&window);
    auto *weekly = new AppChip(QStringLiteral("Weekly"), theme, &window);
    auto *daily = new AppChip(QStringLiteral("Daily"), theme, &window);
    row->addWidget(weekly);
    row->addWidget(daily);
    weekly->setSelected(true);
    QVERIFY(showWindow(window));
    QSignalSpy weeklyClicked(weekly, &AppChip::clicked);
    QSignalSpy dailyClicked(daily, &AppChip::clicked);

    // Clicks only report: the selected chip stays selected, the other stays not.
    QTest::mouseClick(weekly, Qt::LeftButton);
    QTest::mouseClick(daily, Qt::LeftButton);
    QCOMPARE(weeklyClicked.count(), 1);
    QCOMPARE(dailyClicked.count(), 1);
    QVERIFY(weekly->isSelected());
    QVERIFY(!daily->isSelected());

    // The owner moves the selection.
    QObject::connect(daily, &AppChip::clicked, &window, [&] {
        daily->setSelected(true);
        weekly->setSelected(false);
    });
    QTest::mouseClick(daily, Qt::LeftButton);
    QVERIFY(daily->isSelected());
    QVERIFY(!weekly->isSelected());
    QTest::mouseClick(daily, Qt::LeftButton);
    QVERIFY(daily->isSelected());

    // Assistive technology reads the text and the selection.
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(daily);
    QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Daily"));
    QVERIFY(a->state().checked);
    QVERIFY(!QAccessible::queryAccessibleInterface(weekly)->state().checked);
}

void TestUiKit::segmentedControlByKeyboard()
{
    Theme theme;
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *before = new QLineEdit(&window);
    auto *segments = new SegmentedControl(theme, &window);
    const QStringList labels{QStringLiteral("Light"), QStringLiteral("Dark"),
                             QStringLiteral("System")};
    for (const QString &label : labels)
        segments->addSegment(label);
    column->addWidget(before);
    column->addWidget(segments);
    QVERIFY(showWindow(window));
    QSignalSpy activated(segments, &SegmentedControl::activated);
    // Collects every index whose segment reports itself selected, to check that at most one is.
    auto selected = [&] {
        QList<int> result;
        for (int i = 0; i < segments->count(); ++i)
            if (segments->segment(i)->isSelected())
                result.append(i);
        return result;
    };

    // Each segment is named by its text and says whether it is selected.
    for (int i = 0; i < labels.size(); ++i) {
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(segments->segment(i));
        QCOMPARE(a->text(QAccessible::Name), labels[i]);
        // A new SegmentedControl starts with segment 0 selected.
        QCOMPARE(bool(a->state().checked), i == 0);
    }
    // Relabelling a segment renames it for assistive technology as well.
    segments->setSegmentLabel(1, QString::fromUtf8("Тёмная"));
    QCOMPARE(QAccessible::queryAccessibleInterface(segments->segment(1))->text(QAccessible::Name),
             QString::fromUtf8("Тёмная"));

    // Tab reaches the row; the arrows move the selection with the focus.
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    QVERIFY(segments->segment(0)->hasFocus());
    // Right moves the focus and the current index together, and each such move emits activated.
    QTest::keyClick(segments->segment(0), Qt::Key_Right);
    QVERIFY(segments->segment(1)->hasFocus());
    QCOMPARE(segments->currentIndex(), 1);
    QTest::keyClick(segments->segment(1), Qt::Key_Right);
    QCOMPARE(segments->currentIndex(), 2);
    QTest::keyClick(segments->segment(2), Qt::Key_Left);
    QCOMPARE(segments->currentIndex(), 1);
    // Three arrow moves give three activations; the last one carries index 1.
    QCOMPARE(activated.count(), 3);
    QCOMPARE(activated.last().first().toInt(), 1);
    QCOMPARE(selected(), QList<int>{1});

    // The row is one Tab stop: Tab leaves it, Backtab comes back to the segment last focused.
    QTest::keyClick(segments->segment(1), Qt::Key_Tab);
    QVERIFY(!segments->isAncestorOf(QApplication::focusWidget()));
    // Backtab must land on the segment that had the focus last, not on the first one.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QVERIFY(segments->segment(1)->hasFocus());

    // Space picks the focused segment; picking the selected one keeps it and reports it.
    segments->setCurrentIndex(2);
    QTest::keyClick(segments->segment(1), Qt::Key_Space);
    QCOMPARE(segments->currentIndex(), 1);
    // Space again and a mouse click on the selected segment keep index 1, yet each still emits
    // activated: 3 + 3 = 6.
    QTest::keyClick(segments->segment(1), Qt::Key_Space);
    QTest::mouseClick(segments->segment(1), Qt::LeftButton);
    QCOMPARE(segments->currentIndex(), 1);
    QCOMPARE(activated.count(), 6);
    QCOMPARE(selected(), QList<int>{1});

    // Set by its owner: no report; none selected is possible, one at most.
    segments->setCurrentIndex(-1);
    QCOMPARE(segments->currentIndex(), -1);
    QVERIFY(selected().isEmpty());
    segments->setCurrentIndex(0);
    QCOMPARE(selected(), QList<int>{0});
    QCOMPARE(activated.count(), 6);
}

void TestUiKit::modalSizeIsClamped_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<int>("preferred");
    QTest::addColumn<bool>("sheet");
    QTest::addColumn<QRect>("expected");
    // A dialog is capped at 520 px wide and centred, (1200 − 520) / 2 = 340; content 300 high
    // fits, so top is (800 − 300) / 2 = 250.
    QTest::newRow("wide window, short content")
        << QSize(1200, 800) << 300 << false << QRect(340, 250, 520, 300);
    // 2000 px of content is cut to 85 % of 800 = 680, and top becomes (800 − 680) / 2 = 60.
    QTest::newRow("tall content: 85 % of height")
        << QSize(1200, 800) << 2000 << false << QRect(340, 60, 520, 680);
    // In a 400-px window the panel keeps a 16-px margin on each side, 400 − 32 = 368 wide; 200
    // high, it sits at (600 − 200) / 2 = 200.
    QTest::newRow("narrow window keeps margins")
        << QSize(400, 600) << 200 << false << QRect(16, 200, 368, 200);
    // A narrow sheet spans the full width and rests on the bottom: 85 % of 600 = 510 high, top 600
    // − 510 = 90.
    QTest::newRow("bottom sheet, narrow")
        << QSize(400, 600) << 900 << true << QRect(0, 90, 400, 510);
    // In a wide window the sheet keeps the 520 width centred at x 340 and rests on the bottom: 800
    // − 400 = 400.
    QTest::newRow("bottom sheet, wide")
        << QSize(1200, 800) << 400 << true << QRect(340, 400, 520, 400);
}

void TestUiKit::modalSizeIsClamped()
{
    QFETCH(QSize, window);
    QFETCH(int, preferred);
    QFETCH(bool, sheet);
    QFETCH(QRect, expected);
    ModalOptions options;
    options.bottomSheet = sheet;
    // panelGeometry is static, so the size rule is checked with no widget at all.
    QCOMPARE(AdaptiveModal::panelGeometry(window, preferred, options), expected);

    // The live modal is built only for centred dialogs; the sheet rows rely on the static geometry
    // alone.
    if (sheet)
        return;
    // The live modal sizes its panel the same way.
    Theme theme;
    QWidget w;
    w.resize(window);
    auto *modal = new AdaptiveModal(&w, theme, options);
    auto *content = new QWidget;
    // The content's minimum height stands in for its preferred height.
    content->setMinimumHeight(preferred);
    modal->setContent(content);
    modal->open();
    QCOMPARE(modal->panel()->geometry(), expected);
    // The modal itself covers the whole parent as the scrim, with the panel inside it.
    QCOMPARE(modal->geometry(), w.rect());
}

void TestUiKit::modalReturnsItsResult()
{
    Theme theme;
    QWidget window;
    window.resize(800, 600);
    window.show();
    // The QPointer turns null once the modal is deleted, which lets the last check see that it was
    // released.
    QPointer<AdaptiveModal> shown;
    // The builder receives the modal and returns its content; closeWith hands its value to the
    // task as the result.
    auto task = showAdaptiveModal<QString>(&window, theme, [&](AdaptiveModal &modal) {
        shown = &modal;
        auto *button = new AppButton(AppButton::Kind::filled, QStringLiteral("Create"), theme);
        // The modal is the context of the connection, so the lambda cannot outlive it.
        QObject::connect(button, &AppButton::clicked, &modal,
                         [&modal] { modal.closeWith(QStringLiteral("created")); });
        return button;
    });
    QVERIFY(shown && shown->isVisible());
    auto *button = shown->findChild<AppButton *>();
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(waitFor(std::move(task)), std::optional<QString>(QStringLiteral("created")));
    QTRY_VERIFY(!shown); // released after it closed
}

void TestUiKit::modalWithoutResult()
{
    Theme theme;
    // Held in a unique_ptr so the window can be destroyed while the last modal is still open.
    auto window = std::make_unique<QWidget>();
    window->resize(800, 600);
    window->show();
    auto builder = [&](AdaptiveModal &) { return new QLabel(QStringLiteral("body")); };

    // Escape closes without a result.
    auto escaped = showAdaptiveModal<int>(window.get(), theme, builder);
    // findChild suffices for the first modal; after that, closed ones linger, so openModal is
    // used.
    auto *modal = window->findChild<AdaptiveModal *>();
    QVERIFY(modal);
    QTest::keyClick(modal, Qt::Key_Escape);
    QCOMPARE(waitFor(std::move(escaped)), std::nullopt);

    // A click on the scrim, outside the panel.
    auto outside = showAdaptiveModal<int>(window.get(), theme, builder);
    modal = openModal(window.get());
    QVERIFY(modal);
    // (5, 5) lies in the scrim: a centred 520-px panel in an 800-px window starts at x 140.
    QTest::mouseClick(modal, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(waitFor(std::move(outside)), std::nullopt);

    // The window going away with the modal open.
    auto orphaned = showAdaptiveModal<int>(window.get(), theme, builder);
    // Destroying the parent while the modal is open must still finish the task, with no result.
    window.reset();
    QCOMPARE(waitFor(std::move(orphaned)), std::nullopt);
}

void TestUiKit::confirmDialog()
{
    Theme theme;
    QWidget window;
    window.resize(800, 600);
    window.show();
    ConfirmDialogTexts texts{QStringLiteral("Telegram"),
                             QStringLiteral("Disconnect Telegram from your account?"),
                             QStringLiteral("Cancel"), QStringLiteral("Unlink"), true};
    auto yes = showConfirmDialog(&window, theme, texts);
    // Only visible buttons match, since buttons of a closed dialog may still exist among the
    // window's children.
    auto findButton = [&](const QString &name) -> AppButton * {
        for (auto *b : window.findChildren<AppButton *>())
            if (b->accessibleName() == name && b->isVisible())
                return b;
        return nullptr;
    };
    QVERIFY(findButton(QStringLiteral("Unlink")));
    // The confirm button of this dialog uses the theme's danger colour for its text.
    QCOMPARE(findButton(QStringLiteral("Unlink"))->style().foreground, theme.colors().danger);
    QTest::mouseClick(findButton(QStringLiteral("Unlink")), Qt::LeftButton);
    // Confirming yields true; cancelling the second dialog below yields false.
    QCOMPARE(QCoro::waitFor(std::move(yes)), true);

    auto no = showConfirmDialog(&window, theme, texts);
    // QTRY waits until the second dialog's Cancel button is visible.
    QTRY_VERIFY(findButton(QStringLiteral("Cancel")));
    QTest::mouseClick(findButton(QStringLiteral("Cancel")), Qt::LeftButton);
    QCOMPARE(QCoro::waitFor(std::move(no)), false);
}

void TestUiKit::pickerNames_data()
{
    QTest::addColumn<UiLanguage>("language");
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("firstWeekday");
    QTest::addColumn<QString>("lastWeekday");
    QTest::addColumn<QString>("longDate");
    QTest::addColumn<QString>("dateTitle");
    QTest::addColumn<QString>("timeTitle");
    QTest::addColumn<QString>("cancel");
    // Both languages start the week on Monday; the Russian long date puts the month in the
    // genitive form.
    QTest::newRow("en") << UiLanguage::english << "March 2025"
                        << "Mon"
                        << "Sun"
                        << "7 March 2025"
                        << "Select date"
                        << "Select time"
                        << "Cancel";
    QTest::newRow("ru") << UiLanguage::russian << QString::fromUtf8("Март 2025")
                        << QString::fromUtf8("Пн") << QString::fromUtf8("Вс")
                        << QString::fromUtf8("7 марта 2025") << QString::fromUtf8("Выберите дату")
                        << QString::fromUtf8("Выберите время") << QString::fromUtf8("Отмена");
}

void TestUiKit::pickerNames()
{
    QFETCH(UiLanguage, language);
    QFETCH(QString, month);
    QFETCH(QString, firstWeekday);
    QFETCH(QString, lastWeekday);
    QFETCH(QString, longDate);
    QFETCH(QString, dateTitle);
    QFETCH(QString, timeTitle);
    QFETCH(QString, cancel);
    const QStringList weekdays = DatePickerTexts::weekdayNames(language);
    QCOMPARE(weekdays.size(), 7);
    QCOMPARE(weekdays.first(), firstWeekday);
    QCOMPARE(weekdays.last(), lastWeekday);
    QCOMPARE(DatePickerTexts::monthTitle(QDate(2025, 3, 1), language), month);
    QCOMPARE(DatePickerTexts::longDate(QDate(2025, 3, 7), language), longDate);

    Theme theme;
    // The selected date lies well inside the allowed range, so only names are checked here.
    DatePickerPanel panel(theme, language, QDate(2025, 3, 7), QDate(2024, 1, 1),
                          QDate(2026, 12, 31));
    QCOMPARE(panel.monthTitleText(), month);
    QCOMPARE(panel.accessibleName(), dateTitle);
    TimePickerPanel time(theme, language, QTime(9, 5));
    QCOMPARE(time.accessibleName(), timeTitle);
    // The date and time pickers share the same cancel word.
    QCOMPARE(TimePickerTexts::cancel(language), cancel);
    QCOMPARE(DatePickerTexts::cancel(language), cancel);
}

void TestUiKit::datePickerStaysInRange()
{
    Theme theme;
    QWidget window;
    window.resize(800, 700);
    QVERIFY(showWindow(window));
    // The allowed range runs from 5 March to 20 April; the initial 10 March lies inside it.
    const QDate first(2025, 3, 5), last(2025, 4, 20);
    auto task =
        showDatePicker(&window, theme, UiLanguage::english, QDate(2025, 3, 10), first, last);
    auto *panel = window.findChild<DatePickerPanel *>();
    QVERIFY(panel);
    QCOMPARE(panel->selectedDate(), QDate(2025, 3, 10));

    // Days before the first date cannot be picked.
    panel->setSelectedDate(QDate(2025, 3, 4));
    QCOMPARE(panel->selectedDate(), QDate(2025, 3, 10));
    QAbstractButton *day4 = nullptr, *day12 = nullptr;
    for (auto *b : panel->findChildren<QAbstractButton *>()) {
        // Day buttons are named by their long date, which is how they are found here.
        if (b->accessibleName() == QStringLiteral("4 March 2025"))
            day4 = b;
        if (b->accessibleName() == QStringLiteral("12 March 2025"))
            day12 = b;
    }
    QVERIFY(day4 && day12);
    QVERIFY(!day4->isEnabled());
    // A day focused from the keyboard shows the ring.
    const QImage unfocused = day12->grab().toImage();
    // The Tab focus reason makes the day draw the keyboard ring just as a Tab press would.
    day12->setFocus(Qt::TabFocusReason);
    QVERIFY(day12->hasFocus());
    const QImage focused = day12->grab().toImage();
    QVERIFY(focused != unfocused);
    QVERIFY(sameColor(focused.pixel(day12->width() / 2, 1), theme.colors().accent));
    QTest::mouseClick(day12, Qt::LeftButton);
    QCOMPARE(panel->selectedDate(), QDate(2025, 3, 12));

    AppButton *ok = nullptr;
    for (auto *b : panel->findChildren<AppButton *>())
        if (b->accessibleName() == QStringLiteral("OK"))
            ok = b;
    QVERIFY(ok);
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(QCoro::waitFor(std::move(task)), std::optional<QDate>(QDate(2025, 3, 12)));
}

void TestUiKit::timePickerIs24HourAndWraps()
{
    Theme theme;
    QWidget window;
    window.resize(800, 700);
    window.show();
    auto task = showTimePicker(&window, theme, UiLanguage::russian, QTime(23, 40));
    auto *panel = window.findChild<TimePickerPanel *>();
    QVERIFY(panel);
    QCOMPARE(panel->time(), QTime(23, 40));
    // step(1) moves one hour forward; 23 wraps to 0, which a 12-hour clock would not do.
    panel->hourWheel()->step(1); // 23 → 0, a 24-hour clock
    QCOMPARE(panel->time(), QTime(0, 40));
    panel->minuteWheel()->setFocus();
    // Two typed digits set the minute to 7; Down then moves it one minute back, to 6.
    QTest::keyClicks(panel->minuteWheel(), QStringLiteral("07"));
    QCOMPARE(panel->time(), QTime(0, 7));
    QTest::keyClick(panel->minuteWheel(), Qt::Key_Down);
    QCOMPARE(panel->time(), QTime(0, 6));

    AppButton *ok = nullptr;
    // The Russian OK label is written in Cyrillic letters, so it is compared as a UTF-8 string.
    for (auto *b : panel->findChildren<AppButton *>())
        if (b->accessibleName() == QString::fromUtf8("ОК"))
            ok = b;
    QVERIFY(ok);
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(QCoro::waitFor(std::move(task)), std::optional<QTime>(QTime(0, 6)));
}

void TestUiKit::widgetsFollowTheTheme()
{
    Theme theme(false, 1.0);
    AppButton button(AppButton::Kind::outlined, QStringLiteral("Hide form"), theme);
    AppChip chip(QStringLiteral("Weekly"), theme);
    // The size-hint width at scale 1.0, compared after the scale grows.
    const int lightHeight = button.sizeHint().width();
    QCOMPARE(button.style().foreground, QColor(0x0F, 0x5C, 0x57));
    theme.setDark(true);
    // The same button picks up the dark accent with no rebuild once the mode changes.
    QCOMPARE(button.style().foreground, QColor(0x14, 0xA8, 0x9A));
    // The chip's background is the neutral fill of the current, dark palette.
    QCOMPARE(chip.style().background, theme.colors().neutralFill);
    theme.setTextScale(1.2);
    QVERIFY(button.sizeHint().width() > lightHeight); // larger text, wider button
}

void TestUiKit::snackbarReplacesPrevious()
{
    Theme theme;
    QWidget window;
    window.resize(700, 500);
    window.show();
    auto *child = new QWidget(&window);
    // Both messages are shown from the same child; the second replaces the first, which goes away
    // later, so the count is waited for.
    Snackbar::showMessage(child, QStringLiteral("Code sent"), theme);
    Snackbar *second = Snackbar::showMessage(child, QStringLiteral("Email confirmed!"), theme);
    QTRY_COMPARE(window.findChildren<Snackbar *>().size(), 1);
    // current() given the child returns the snackbar now on show, and the window's children hold
    // only that one.
    QCOMPARE(Snackbar::current(child), second);
    QCOMPARE(second->message(), QStringLiteral("Email confirmed!"));
    // At the bottom of the window, horizontally centred.
    QVERIFY(second->geometry().bottom() > window.height() - 40);
    QVERIFY(std::abs(second->geometry().center().x() - window.width() / 2) <= 1);
    second->dismiss();
    // current() turns null only after event processing, so QTRY waits for it.
    QTRY_VERIFY(!Snackbar::current(child));
}

void TestUiKit::gallery_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<UiLanguage>("language");
    QTest::newRow("light-en") << false << UiLanguage::english;
    QTest::newRow("dark-en") << true << UiLanguage::english;
    QTest::newRow("light-ru") << false << UiLanguage::russian;
    QTest::newRow("dark-ru") << true << UiLanguage::russian;
}

void TestUiKit::gallery()
{
    QFETCH(bool, dark);
    QFETCH(UiLanguage, language);
    Theme theme(dark, 1.0);
    Gallery gallery(theme, language);
    gallery.show();
    QVERIFY(QTest::qWaitForWindowExposed(&gallery));

    // Every interactive part can be found by name and reached by Tab.
    for (auto *b : gallery.findChildren<QAbstractButton *>()) {
        QVERIFY2(!b->accessibleName().isEmpty(), b->metaObject()->className());
        QVERIFY2(b->focusPolicy() & Qt::TabFocus, qPrintable(b->accessibleName()));
    }
    for (auto *e : gallery.findChildren<QLineEdit *>())
        QVERIFY(!e->accessibleName().isEmpty());

    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    // Saved before any overlay is opened, so the shot shows the plain kit.
    saveShot(&gallery, QStringLiteral("kit-") + tag);

    Snackbar::showMessage(&gallery,
                          language == UiLanguage::russian
                              ? QString::fromUtf8("Новый пароль отправлен на почту!")
                              : QStringLiteral("New password sent to your email!"),
                          theme);
    // The confirm dialog gets an empty third field and the language; once shot, it is dismissed,
    // which yields false.
    auto confirm = showConfirmDialog(
        &gallery, theme,
        {language == UiLanguage::russian ? QString::fromUtf8("Удалить аккаунт?")
                                         : QStringLiteral("Delete account?"),
         language == UiLanguage::russian
             ? QString::fromUtf8("Аккаунт будет удалён через 90 дней. В течение этого срока его "
                                 "можно восстановить, войдя в него.")
             : QStringLiteral("Your account will be permanently deleted in 90 days. During this "
                              "period you can restore it by logging in."),
         {},
         language == UiLanguage::russian ? QString::fromUtf8("Удалить аккаунт")
                                         : QStringLiteral("Delete account"),
         true},
        language);
    saveShot(&gallery, QStringLiteral("kit-confirm-") + tag);
    // openModal returns the dialog just opened, skipping any earlier ones that have finished.
    openModal(&gallery)->dismiss();
    QCOMPARE(QCoro::waitFor(std::move(confirm)), false);

    auto date = showDatePicker(&gallery, theme, language, QDate(2025, 3, 7), QDate(2024, 3, 7),
                               QDate(2027, 3, 7));
    saveShot(&gallery, QStringLiteral("kit-date-") + tag);
    openModal(&gallery)->dismiss();
    // Dismissing a picker gives no date, so its task yields nullopt.
    QCOMPARE(QCoro::waitFor(std::move(date)), std::nullopt);

    auto time = showTimePicker(&gallery, theme, language, QTime(9, 30));
    saveShot(&gallery, QStringLiteral("kit-time-") + tag);
    openModal(&gallery)->dismiss();
    QCOMPARE(QCoro::waitFor(std::move(time)), std::nullopt);

    // A bottom sheet in a compact window.
    gallery.resize(420, 760);
    ModalOptions sheet;
    sheet.bottomSheet = true;
    auto sheetTask = showAdaptiveModal<int>(
        &gallery, theme,
        [&](AdaptiveModal &) {
            auto *body = new QWidget;
            auto *col = new QVBoxLayout(body);
            col->setContentsMargins(24, 24, 24, 24);
            auto *title =
                new QLabel(language == UiLanguage::russian ? QString::fromUtf8("Новая задача")
                                                           : QStringLiteral("New task"));
            title->setFont(theme.font(18, 700));
            col->addWidget(title);
            col->addWidget(new RoundedInput(QString(), QStringLiteral("What needs to be done?"),
                                            QString(), theme));
            col->addWidget(new AppButton(AppButton::Kind::filled,
                                         language == UiLanguage::russian
                                             ? QString::fromUtf8("Создать задачу")
                                             : QStringLiteral("Create task"),
                                         theme));
            return body;
        },
        sheet);
    saveShot(&gallery, QStringLiteral("kit-sheet-") + tag);
    openModal(&gallery)->dismiss();
    QCOMPARE(QCoro::waitFor(std::move(sheetTask)), std::nullopt);
}

namespace {
// Records the context menu events it gets.
class MenuProbe : public QWidget {
public:
    // StrongFocus lets the probe take the focus, so the keyboard menu goes to it.
    MenuProbe() { setFocusPolicy(Qt::StrongFocus); }
    QList<std::pair<QContextMenuEvent::Reason, QPoint>> menus;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        // Records the reason and the position of each menu event, so the test can check both.
        menus.append({event->reason(), event->pos()});
    }
};
} // namespace

void TestUiKit::shiftF10OpensTheFocusedControlsMenu()
{
    installKeyboardContextMenu();
    installKeyboardContextMenu(); // once is enough: a second filter would open two menus
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *probe = new MenuProbe;
    probe->setFixedSize(120, 40);
    auto *field = new QLineEdit(QStringLiteral("Buy milk"));
    layout->addWidget(probe);
    layout->addWidget(field);
    QVERIFY(showWindow(window));

    probe->setFocus();
    // Plain F10 and Ctrl+Shift+F10 must open nothing: only Shift alone with F10 counts.
    QTest::keyClick(probe, Qt::Key_F10);
    QTest::keyClick(probe, Qt::Key_F10, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(probe->menus.isEmpty());
    QTest::keyClick(probe, Qt::Key_F10, Qt::ShiftModifier);
    QCOMPARE(probe->menus.size(), 1);
    QCOMPARE(probe->menus.first().first, QContextMenuEvent::Keyboard);
    // A keyboard menu event is placed at the centre of the focused widget, since there is no mouse
    // position.
    QCOMPARE(probe->menus.first().second, probe->rect().center());

    // A stock text field opens its own menu (Undo, Cut, Copy, Paste, …).
    field->setFocus();
    QTest::keyClick(field, Qt::Key_F10, Qt::ShiftModifier);
    // The line edit's own menu opens as a QMenu popup through the event loop, so QTRY waits for
    // it.
    QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
    QApplication::activePopupWidget()->close();
    // The probe got nothing more: the event went only to the focused field.
    QCOMPARE(probe->menus.size(), 1);
}

void TestUiKit::roundedPanelPaintsItsShape_data()
{
    QTest::addColumn<qreal>("radius");
    QTest::addColumn<bool>("cornerClear");
    // A radius of 0 paints square corners, 12 rounds them, and -1 asks for a pill.
    QTest::newRow("square") << qreal(0) << false;
    QTest::newRow("rounded") << qreal(12) << true;
    QTest::newRow("pill") << qreal(-1) << true;
}

void TestUiKit::roundedPanelPaintsItsShape()
{
    QFETCH(qreal, radius);
    QFETCH(bool, cornerClear);
    RoundedPanel panel;
    // With a translucent background, corner pixels the panel leaves unpainted stay transparent in
    // the image.
    panel.setAttribute(Qt::WA_TranslucentBackground);
    panel.resize(120, 40);
    panel.setRadius(radius);
    // The fill is set twice, so the second, opaque fill must replace the transparent one.
    panel.setFill(Qt::transparent);
    const QColor fill = QColor::fromRgb(0x12, 0x34, 0x56);
    panel.setFill(fill);
    QImage image(panel.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // The flags leave out DrawWindowBackground, so only the panel's own painting reaches the
    // transparent image.
    panel.render(&image, {}, {}, QWidget::DrawChildren);
    // The centre pixel (60, 20) must carry the fill exactly.
    QCOMPARE(image.pixelColor(60, 20), fill);
    // The top-left corner is clear only when the corners are rounded.
    QCOMPARE(image.pixelColor(0, 0).alpha() == 0, cornerClear);
    // A pill is rounded by half its height (20 px here): (4, 4) lies outside such a corner,
    // though inside a 12-px one.
    if (radius < 0)
        QCOMPARE(image.pixelColor(4, 4).alpha(), 0);
}

void TestUiKit::nextTurnTimerCallsOnce()
{
    struct Owner : QObject {
        int calls = 0;
        // The timer is given the owner and the member function it calls.
        NextTurnTimer timer{this, &Owner::call};
        void call() { ++calls; }
    } owner;
    // Three starts in a row collapse into one pending call.
    owner.timer.start();
    owner.timer.start();
    owner.timer.start();
    QCOMPARE(owner.calls, 0); // not before the next turn
    QTRY_COMPARE(owner.calls, 1);
    // A 20-ms wait gives any extra call time to show up.
    QTest::qWait(20);
    QCOMPARE(owner.calls, 1); // three starts, one call

    owner.timer.start();
    // Stopping before the next turn drops the pending call.
    owner.timer.stop();
    QTest::qWait(20);
    QCOMPARE(owner.calls, 1); // a stopped timer drops the call
}

// Inside a button a label draws in the button's text colour unless told otherwise.
void TestUiKit::labelColourHoldsInsideAButton()
{
    // The button's text colour is set to green, so the label must override it with red to pass.
    QPushButton button;
    QPalette buttonPalette = button.palette();
    buttonPalette.setColor(QPalette::ButtonText, Qt::green);
    button.setPalette(buttonPalette);
    // Full-block characters make many pixels carry the text colour.
    auto *label = new QLabel(QStringLiteral("\u2588\u2588\u2588"), &button);
    const QColor red = QColor::fromRgb(0xFF, 0x00, 0x00);
    setLabelStyle(label, QFont(), red);
    label->adjustSize();
    const QImage image = label->grab().toImage();
    bool redSeen = false;
    // Scans the grabbed label until it finds one pure red pixel.
    for (int y = 0; y < image.height() && !redSeen; ++y) {
        for (int x = 0; x < image.width() && !redSeen; ++x)
            redSeen = image.pixelColor(x, y) == red;
    }
    QVERIFY(redSeen);
    // The label's foreground role must resolve to red as well, not to the button's green.
    QCOMPARE(label->palette().color(label->foregroundRole()), red);
}

QTEST_MAIN(TestUiKit)
#include "test_ui_kit.moc"
