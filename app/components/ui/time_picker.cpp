/*
 * Builds a 24-hour time picker from two NumberWheel columns and the texts for its title, captions
 * and buttons in English or Russian. Each wheel keeps a value that wraps from its maximum to 0,
 * changed by its arrow buttons, the mouse wheel, the arrow keys or typed digits, and paints it in
 * a tinted box between the arrows. TimePickerPanel lays out the wheels with their captions and a
 * colon, plus Cancel and OK buttons wired to the AdaptiveModal it is given. showTimePicker puts
 * such a panel in an adaptive modal and yields the time the modal closes with.
 */
#include "components/ui/time_picker.h"

#include "components/ui/accessible_text.h"
#include "components/ui/app_button.h"
#include "components/ui/icon.h"
#include "theme/theme_modal.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace karvo {

namespace {

// The fixed width of a wheel column and the height of the gap between its arrows that holds the
// value.
constexpr int kWheelWidth = 88;
constexpr int kValueHeight = 64;
// The box of the value: its inset from the wheel's sides, its corners, the accent's opacity
// in it (stronger while the wheel has the focus) and the digits' size.
constexpr int kValueInset = 4;
constexpr int kValueRadius = radius::card;
constexpr qreal kValueTint = 0.10;
constexpr qreal kFocusedValueTint = 0.18;
constexpr double kValueTextSize = 36;

// Any language other than Russian gets the English texts.
bool ru(UiLanguage language)
{
    return language == UiLanguage::russian;
}

} // namespace

QString TimePickerTexts::title(UiLanguage l)
{
    return ru(l) ? QStringLiteral("Выберите время") : QStringLiteral("Select time");
}
QString TimePickerTexts::hours(UiLanguage l)
{
    return ru(l) ? QStringLiteral("Часы") : QStringLiteral("Hours");
}
QString TimePickerTexts::minutes(UiLanguage l)
{
    return ru(l) ? QStringLiteral("Минуты") : QStringLiteral("Minutes");
}
QString TimePickerTexts::cancel(UiLanguage l)
{
    return ru(l) ? QStringLiteral("Отмена") : QStringLiteral("Cancel");
}
QString TimePickerTexts::ok(UiLanguage l)
{
    return ru(l) ? QStringLiteral("ОК") : QStringLiteral("OK");
}

NumberWheel::NumberWheel(int maximum, const QString &name, const Theme &theme, QWidget *parent)
    : QWidget(parent), _theme(theme), _maximum(maximum),
      _up(new IconButton(QStringLiteral("keyboard_arrow_up"), name + QStringLiteral(" +"), theme,
                         this)),
      _down(new IconButton(QStringLiteral("keyboard_arrow_down"), name + QStringLiteral(" −"),
                           theme, this))
{
    setAccessibleNameIfChanged(this, name);
    // StrongFocus lets Tab and clicks give the wheel the focus, so it receives the arrow keys and
    // typed digits.
    setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_up, 0, Qt::AlignHCenter);
    // This fixed gap is the room paintEvent fills with the value's box.
    column->addSpacing(kValueHeight);
    column->addWidget(_down, 0, Qt::AlignHCenter);
    setFixedWidth(kWheelWidth);
    connect(_up, &IconButton::clicked, this, [this] { step(1); });
    connect(_down, &IconButton::clicked, this, [this] { step(-1); });
    // A theme change only needs a repaint: paintEvent reads the colours and font afresh each time.
    connect(&theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

void NumberWheel::setValue(int value)
{
    const int range = _maximum + 1;
    // Wraps any integer into 0..maximum, negatives included: for hours, -1 becomes ((-1 % 24) +
    // 24) % 24 = 23 and 25 becomes 1.
    value = ((value % range) + range) % range;
    // An unchanged value neither repaints nor emits, so setting 0 on a fresh wheel is silent.
    if (value == _value)
        return;
    _value = value;
    update();
    Q_EMIT valueChanged(value);
}

void NumberWheel::step(int delta)
{
    // Stepping abandons a half-typed number, so the next digit starts a new one.
    _typed.clear();
    setValue(_value + delta);
}

void NumberWheel::wheelEvent(QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    // Only the sign of the vertical delta counts: each wheel event steps by exactly one, however
    // large its angle.
    if (delta != 0)
        step(delta > 0 ? 1 : -1);
    // The event is accepted even with no vertical delta, so it never scrolls a parent.
    event->accept();
}

void NumberWheel::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
        step(1);
        return;
    case Qt::Key_Down:
        step(-1);
        return;
    default:
        break;
    }
    const QString text = event->text();
    if (text.size() == 1 && text[0].isDigit()) {
        // Two typed digits make the value; a value too large starts over from this digit.
        _typed += text;
        // For hours, typing "1" then "4" gives 1 and then 14; typing "2" then "5" gives 2, then
        // "25" exceeds 23, so the value becomes 5 and "5" is kept as the start of the next number.
        if (_typed.toInt() > _maximum)
            _typed = text;
        setValue(_typed.toInt());
        // After two digits the next digit starts a new number.
        if (_typed.size() >= 2)
            _typed.clear();
        return;
    }
    // Other keys, Return and Enter among them, go to the base class, which ignores them, so they
    // reach the panel.
    QWidget::keyPressEvent(event);
}

void NumberWheel::focusOutEvent(QFocusEvent *event)
{
    // Leaving the wheel drops a half-typed number and repaints the box with the unfocused tint.
    _typed.clear();
    update();
    QWidget::focusOutEvent(event);
}

void NumberWheel::paintEvent(QPaintEvent *)
{
    const ThemeColors &c = _theme.colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The box starts just below the up button and spans the fixed gap, inset from both sides.
    const QRectF box(kValueInset, _up->geometry().bottom() + 1, width() - 2 * kValueInset,
                     kValueHeight);
    QPainterPath path;
    path.addRoundedRect(box, kValueRadius, kValueRadius);
    p.fillPath(path, withAlpha(c.accent, hasFocus() ? kFocusedValueTint : kValueTint));
    p.setPen(c.text);
    p.setFont(_theme.font(kValueTextSize, QFont::Medium, FontRole::display, false));
    // Values are shown with two digits, e.g. 7 as "07".
    p.drawText(box, Qt::AlignCenter, QString::number(_value).rightJustified(2, QLatin1Char('0')));
}

TimePickerPanel::TimePickerPanel(const Theme &theme, UiLanguage language, QTime initial,
                                 AdaptiveModal *modal, QWidget *parent)
    : QWidget(parent), _hours(new NumberWheel(23, TimePickerTexts::hours(language), theme, this)),
      _minutes(new NumberWheel(59, TimePickerTexts::minutes(language), theme, this))
{
    setAccessibleNameIfChanged(this, TimePickerTexts::title(language));
    const ThemeColors &c = theme.colors();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(22, 20, 22, 14);
    column->setSpacing(10);

    auto *title = new QLabel(TimePickerTexts::title(language), this);
    title->setFont(theme.font(12, 600));
    QPalette tp = title->palette();
    tp.setColor(QPalette::WindowText, c.textSecondary);
    title->setPalette(tp);
    column->addWidget(title);

    auto *wheels = new QHBoxLayout;
    wheels->addStretch(1);
    // Each wheel goes in a column with its caption below it; the stretches around the row keep the
    // group centred.
    auto addWheel = [&](NumberWheel *wheel, const QString &caption) {
        auto *box = new QVBoxLayout;
        box->setSpacing(4);
        box->addWidget(wheel, 0, Qt::AlignHCenter);
        auto *label = new QLabel(caption, this);
        label->setAlignment(Qt::AlignCenter);
        label->setFont(theme.font(12));
        QPalette lp = label->palette();
        lp.setColor(QPalette::WindowText, c.textSecondary);
        label->setPalette(lp);
        box->addWidget(label);
        wheels->addLayout(box);
    };
    addWheel(_hours, TimePickerTexts::hours(language));
    auto *colon = new QLabel(QStringLiteral(":"), this);
    colon->setFont(theme.font(36, 500, FontRole::display, false));
    QPalette cp = colon->palette();
    cp.setColor(QPalette::WindowText, c.text);
    colon->setPalette(cp);
    wheels->addWidget(colon, 0, Qt::AlignVCenter);
    addWheel(_minutes, TimePickerTexts::minutes(language));
    wheels->addStretch(1);
    column->addLayout(wheels);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel =
        new AppButton(AppButton::Kind::text, TimePickerTexts::cancel(language), theme, this);
    auto *ok = new AppButton(AppButton::Kind::text, TimePickerTexts::ok(language), theme, this);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    column->addLayout(buttons);

    _modal = modal;
    // Without a modal, the buttons are laid out but do nothing, and Return is not handled either.
    if (modal) {
        connect(cancel, &AppButton::clicked, modal, &AdaptiveModal::dismiss);
        // OK closes the modal with the time the wheels show at the moment of the click.
        connect(ok, &AppButton::clicked, modal, [this, modal] { modal->closeWith(time()); });
    }
    // An invalid initial time starts the picker at 00:00.
    setTime(initial.isValid() ? initial : QTime(0, 0));
}

void TimePickerPanel::keyPressEvent(QKeyEvent *event)
{
    // Return in a wheel (after typing "14", say) confirms the time, as OK does.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Only Return coming from a focused wheel closes the modal; a focused button handles its own
    // keys.
    if (enter && _modal && (_hours->hasFocus() || _minutes->hasFocus())) {
        _modal->closeWith(time());
        return;
    }
    QWidget::keyPressEvent(event);
}

QTime TimePickerPanel::time() const
{
    // Both wheels always hold values in range, so the resulting time is always valid.
    return QTime(_hours->value(), _minutes->value());
}

void TimePickerPanel::setTime(QTime time)
{
    _hours->setValue(time.hour());
    _minutes->setValue(time.minute());
}

QCoro::Task<std::optional<QTime>> showTimePicker(QWidget *context, const Theme &theme,
                                                 UiLanguage language, QTime initial)
{
    ModalOptions options;
    options.maxWidth = 340;
    options.accessibleName = TimePickerTexts::title(language);
    return showAdaptiveModal<QTime>(
        context, theme,
        [&](AdaptiveModal &modal) -> QWidget * {
            // The modal builds the panel and passes itself in, so the panel's buttons and Return
            // can close it.
            return new TimePickerPanel(theme, language, initial, &modal);
        },
        options);
}

} // namespace karvo
