#pragma once

#include "utils/clock.h"

#include <QPointer>
#include <QWidget>
#include <QCoroTask>

class QLabel;
class QPlainTextEdit;

namespace karvo {

class AppButton;
class AppChip;
class AuthProvider;
class Icon;
class TaskProvider;
class Theme;
class TrayService;

// The quick-add window's content: a title bar, a multi-line input for the task's title, and
// a bar with today's date and the "Отмена" / "Сохранить" buttons. Saving creates a task for
// today and ends quick-add mode; when the task cannot be saved (signed out, no connection, a
// server that refuses it) the panel stays with the text and says why in one line. Escape ends it
// without saving. Russian only but for that line, which follows the app's language. Made afresh
// each time quick-add mode starts.
class QuickAddPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTopBarHeight = 44;
    static constexpr int kBottomBarHeight = 56;

    QuickAddPanel(TaskProvider &tasks, const AuthProvider &auth, TrayService &tray,
                  const Theme &theme, Clock &clock = Clock::system(), QWidget *parent = nullptr);
    ~QuickAddPanel() override;

    QPlainTextEdit *input() const { return _input; }
    AppButton *saveButton() const { return _saveButton; }
    AppButton *cancelButton() const { return _cancelButton; }
    AppChip *dateChip() const { return _dateChip; }
    // Why the text is still here ("Sign in first", …); hidden while there is no reason.
    QLabel *reasonLabel() const { return _reason; }
    bool isSaving() const { return _saving; }

    // "14 мар": the day number and the short Russian month name.
    static QString dateLabel(const QDate &date);

    // Creates the task from the trimmed input ("title" and today's "due_date"); nothing when
    // the input is blank or a save is running. Signed out or not saved: the reason shows.
    QCoro::Task<void> _save();
    void _cancel();

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    enum class Reason { none, signedOut, offline, refused };
    void _applyTheme();
    void _showReason(Reason reason);
    // Focuses the input once the window is up: focus, a short pause, blur and focus again,
    // since a window raised by a global hot key does not always take the first focus.
    void _focusInput();

    TaskProvider &_tasks;
    const AuthProvider &_auth;
    TrayService &_tray;
    Reason _why = Reason::none;
    const Theme &_theme;
    Clock &_clock;
    bool _saving = false;
    Icon *_boltIcon;
    QLabel *_title;
    QLabel *_escHint;
    QPlainTextEdit *_input;
    QLabel *_reason;
    AppChip *_dateChip;
    AppButton *_cancelButton;
    AppButton *_saveButton;
    // The pauses of _focusInput(); each handle is replaced only outside its own callback.
    std::unique_ptr<ClockTimer> _focusPause;
    std::unique_ptr<ClockTimer> _refocusPause;
};

} // namespace karvo
