/*
 * Builds the quick-add content and sends its text to TaskProvider as a task due today. The
 * constructor lays out the title bar, input, reason line and button bar, and wires Escape and
 * Return (through the input's event filter), the buttons and TrayService's focusReadyChanged to
 * _cancel, _save and _focusInput. _save turns away blank input, a running save and a signed-out
 * user, awaits createTaskOrThrow, maps any failure to a Reason shown under the input, and only on
 * success awaits the tray's deactivateQuickAdd. Editing the text clears the reason; a locale
 * change rewrites it in the new language.
 */
#include "components/quick_add_panel.h"

#include "components/ui/app_button.h"
#include "components/ui/app_chip.h"
#include "components/ui/icon.h"
#include "components/ui/ui_language.h"
#include "providers/auth_provider.h"
#include "providers/task_provider.h"
#include "services/api_error.h"
#include "services/tray_service.h"
#include "theme/theme.h"
#include "utils/ordered_json.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

namespace karvo {
namespace {

// Delays of _focusInput: focused this long before the blur, then blurred this long before focusing
// again.
constexpr std::chrono::milliseconds kFocusPause{120};
constexpr std::chrono::milliseconds kRefocusPause{30};
constexpr int kMargin = 16;

// Exactly the title and today's date; built outside the coroutine (GCC 12 rejects some
// braced initialisers inside one).
OrderedJson quickTaskFields(const QString &title, const QDate &day)
{
    // The date goes out as four-digit year, month and day joined by hyphens, taken from the
    // panel's clock.
    return OrderedJson::object(
        {{QStringLiteral("title"), title},
         {QStringLiteral("due_date"), day.toString(QStringLiteral("yyyy-MM-dd"))}});
}

} // namespace

QuickAddPanel::QuickAddPanel(TaskProvider &tasks, const AuthProvider &auth, TrayService &tray,
                             const Theme &theme, Clock &clock, QWidget *parent)
    : QWidget(parent), _tasks(tasks), _auth(auth), _tray(tray), _theme(theme), _clock(clock)
{
    setObjectName(QStringLiteral("quickAddPanel"));
    setAccessibleName(QStringLiteral(u"Быстрая задача"));

    auto *top = new QWidget(this);
    top->setFixedHeight(kTopBarHeight);
    auto *topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(kMargin, 0, kMargin, 0);
    topRow->setSpacing(8);
    _boltIcon = new Icon(QStringLiteral("bolt_rounded"), 20, theme, top);
    _title = new QLabel(QStringLiteral(u"Быстрая задача"), top);
    _escHint = new QLabel(QStringLiteral(u"Esc — отмена"), top);
    topRow->addWidget(_boltIcon);
    topRow->addWidget(_title);
    topRow->addStretch(1);
    topRow->addWidget(_escHint);

    const QString hint = QStringLiteral(u"Название задачи…");
    _input = new QPlainTextEdit(this);
    _input->setObjectName(QStringLiteral("quickAddInput"));
    _input->setPlaceholderText(hint);
    _input->setAccessibleName(hint);
    _input->setAccessibleDescription(hint);
    _input->setFrameShape(QFrame::NoFrame);
    // Tab moves focus on to the buttons instead of typing a tab into the text.
    _input->setTabChangesFocus(true);
    _input->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    // The filter sees the input's keys before the editor does, so Escape and Return are caught
    // before they edit the text.
    _input->installEventFilter(this);

    _reason = new QLabel(this);
    _reason->setObjectName(QStringLiteral("quickAddReason"));
    _reason->setContentsMargins(kMargin, 0, kMargin, 4);
    _reason->hide();
    // A new attempt is up to the user: the reason goes once the text changes.
    connect(_input, &QPlainTextEdit::textChanged, this, [this] { _showReason(Reason::none); });

    auto *bottom = new QWidget(this);
    bottom->setFixedHeight(kBottomBarHeight);
    auto *bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(kMargin, 0, kMargin, 0);
    bottomRow->setSpacing(8);
    // The chip shows the clock's date when the panel is built; _save reads the clock again for the
    // due date.
    _dateChip = new AppChip(dateLabel(_clock.now().date()), theme, bottom);
    _dateChip->setIconName(QStringLiteral("calendar_today_rounded"));
    // Shows the day the task goes to; nothing to press.
    _dateChip->setFocusPolicy(Qt::NoFocus);
    _dateChip->setAttribute(Qt::WA_TransparentForMouseEvents);
    _cancelButton = new AppButton(AppButton::Kind::text, QStringLiteral(u"Отмена"), theme, bottom);
    _saveButton =
        new AppButton(AppButton::Kind::filled, QStringLiteral(u"Сохранить"), theme, bottom);
    _cancelButton->setHeight(36);
    _saveButton->setHeight(36);
    bottomRow->addWidget(_dateChip);
    bottomRow->addStretch(1);
    bottomRow->addWidget(_cancelButton);
    bottomRow->addWidget(_saveButton);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(top);
    column->addWidget(_input, 1);
    column->addWidget(_reason);
    column->addWidget(bottom);

    // Tab order: input, cancel button, save button.
    setTabOrder(_input, _cancelButton);
    setTabOrder(_cancelButton, _saveButton);

    connect(_cancelButton, &QAbstractButton::clicked, this, &QuickAddPanel::_cancel);
    // The returned task is dropped; _save itself checks after its await that the panel still
    // exists.
    connect(_saveButton, &QAbstractButton::clicked, this, [this] { _save(); });
    connect(&_tray, &TrayService::focusReadyChanged, this, &QuickAddPanel::_focusInput);
    connect(&_theme, &Theme::changed, this, &QuickAddPanel::_applyTheme);
    _applyTheme();
}

QuickAddPanel::~QuickAddPanel() = default;

QString QuickAddPanel::dateLabel(const QDate &date)
{
    static const char16_t *const months[] = {u"янв", u"фев", u"мар", u"апр", u"май", u"июн",
                                             u"июл", u"авг", u"сен", u"окт", u"ноя", u"дек"};
    // Month 1 picks the first entry: the 14th of March gives "14 " followed by the third entry.
    return QString::number(date.day()) + QLatin1Char(' ') +
           QString::fromUtf16(months[date.month() - 1]);
}

void QuickAddPanel::_applyTheme()
{
    const ThemeColors &c = _theme.colors();
    _boltIcon->setColor(c.primary());
    QPalette titlePalette = _title->palette();
    titlePalette.setColor(QPalette::WindowText, c.text);
    _title->setPalette(titlePalette);
    _title->setFont(_theme.font(15, 600));
    QPalette hintPalette = _escHint->palette();
    hintPalette.setColor(QPalette::WindowText, c.textSecondary);
    _escHint->setPalette(hintPalette);
    _escHint->setFont(_theme.font(12));
    QPalette inputPalette = _input->palette();
    inputPalette.setColor(QPalette::Base, c.surface());
    inputPalette.setColor(QPalette::Text, c.text);
    inputPalette.setColor(QPalette::PlaceholderText, c.textSecondary);
    _input->setPalette(inputPalette);
    _input->setFont(_theme.font(16));
    // Gives the text the same 16-pixel inset as the bars' contents.
    _input->document()->setDocumentMargin(kMargin);
    QPalette reasonPalette = _reason->palette();
    reasonPalette.setColor(QPalette::WindowText, c.danger);
    _reason->setPalette(reasonPalette);
    _reason->setFont(_theme.font(13, 500));
    update();
}

void QuickAddPanel::_showReason(Reason reason)
{
    _why = reason;
    const bool russian = uiLanguageOf(this) == UiLanguage::russian;
    QString text;
    // Reason::none leaves the text empty, which hides the label below.
    if (reason == Reason::signedOut)
        text = russian ? QStringLiteral(u"Сначала войдите") : QStringLiteral("Sign in first");
    else if (reason == Reason::offline)
        text = russian ? QStringLiteral(u"Нет связи — не сохранено")
                       : QStringLiteral(u"Offline — not saved");
    else if (reason == Reason::refused)
        text = russian ? QStringLiteral(u"Не сохранено — сервер отклонил задачу")
                       : QStringLiteral(u"Not saved — the server refused it");
    // Text and accessible name are set only when the wording changes, so a repeated reason leaves
    // them as they are.
    if (_reason->text() != text) {
        _reason->setText(text);
        _reason->setAccessibleName(text);
    }
    _reason->setVisible(!text.isEmpty());
}

void QuickAddPanel::changeEvent(QEvent *event)
{
    // Only a shown reason is rewritten, so it follows the app's language.
    if (event->type() == QEvent::LocaleChange && _why != Reason::none)
        _showReason(_why);
    QWidget::changeEvent(event);
}

void QuickAddPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const ThemeColors &c = _theme.colors();
    p.fillRect(rect(), c.surface());
    p.setPen(c.divider);
    // Divider along the bottom pixel row of the top bar (y 43) and along the top of the bottom
    // bar: a 300-high panel draws that one at y 244.
    p.drawLine(0, kTopBarHeight - 1, width(), kTopBarHeight - 1);
    p.drawLine(0, height() - kBottomBarHeight, width(), height() - kBottomBarHeight);
}

bool QuickAddPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _input && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            // Escape closes without saving; returning true keeps the editor from handling it.
            _cancel();
            return true;
        }
        // Return submits; Shift+Return starts a new line.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & Qt::ShiftModifier)) {
            _save();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void QuickAddPanel::keyPressEvent(QKeyEvent *event)
{
    // Catches Escape that reaches the panel itself rather than through the input's filter.
    if (event->key() == Qt::Key_Escape) {
        _cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

void QuickAddPanel::_cancel()
{
    // Ends quick-add mode through the tray; the text is not saved.
    _tray.deactivateQuickAdd();
}

QCoro::Task<void> QuickAddPanel::_save()
{
    const QString title = _input->toPlainText().trimmed();
    // While a save is awaited, a further Return or click does nothing.
    if (title.isEmpty() || _saving)
        co_return;
    // Nothing to save to: the text stays for when the user has signed in.
    if (!_auth.isLoggedIn()) {
        _showReason(Reason::signedOut);
        co_return;
    }
    // The panel may be gone when the await returns; self is null then and the tail below stops.
    QPointer<QuickAddPanel> self(this);
    _saving = true;
    _saveButton->setBusy(true);
    // Held in a local so the last await needs nothing from the panel.
    TrayService &tray = _tray;
    OrderedJson fields = quickTaskFields(title, _clock.now().date());
    Reason failure = Reason::none;
    try {
        co_await _tasks.createTaskOrThrow(std::move(fields));
    } catch (const ApiError &e) {
        // Only a server that could not be reached is "offline"; a refused token (or a session
        // ended meanwhile) asks for a sign-in, any other answer is the server's refusal.
        if (e.kind() == ApiError::Kind::Connection)
            failure = Reason::offline;
        else if (e.kind() == ApiError::Kind::Cancelled || e.httpStatus() == 401)
            failure = Reason::signedOut;
        else
            failure = Reason::refused;
    } catch (...) {
        // Any exception other than ApiError also counts as a refusal.
        failure = Reason::refused;
    }
    if (!self)
        co_return;
    if (failure != Reason::none) {
        // Closing now would lose what was typed.
        _saving = false;
        _saveButton->setBusy(false);
        _showReason(failure);
        co_return;
    }
    // On success _saving and the busy state stay set, so no second save can start while quick-add
    // ends.
    co_await tray.deactivateQuickAdd();
}

void QuickAddPanel::_focusInput()
{
    // Each step runs on a later turn and is dropped with the panel. The pauses run on the
    // panel's clock, so that a test decides when they end.
    QTimer::singleShot(0, this, [this] {
        window()->activateWindow();
        _input->setFocus(Qt::ActiveWindowFocusReason);
        _focusPause = _clock.singleShot(kFocusPause, [this] {
            // The text and cursor are kept from before the blur, to be compared after the second
            // focus.
            const QString text = _input->toPlainText();
            const QTextCursor cursor = _input->textCursor();
            _input->clearFocus();
            // _refocusPause is assigned here, outside its own callback, as its member comment
            // requires; _focusPause is never replaced from within its own callback.
            _refocusPause = _clock.singleShot(kRefocusPause, [this, text, cursor] {
                _input->setFocus(Qt::ActiveWindowFocusReason);
                QTimer::singleShot(0, this, [this, text, cursor] {
                    // Should the text differ after the refocus, the text and cursor from before
                    // the blur are put back, one event-loop turn after setFocus.
                    if (_input->toPlainText() != text) {
                        _input->setPlainText(text);
                        _input->setTextCursor(cursor);
                    }
                });
            });
        });
    });
}

} // namespace karvo
