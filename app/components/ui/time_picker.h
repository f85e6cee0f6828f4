/*
 * Declares the time picker's localized texts, the wrapping NumberWheel column, the TimePickerPanel
 * that pairs an hours and a minutes wheel with Cancel and OK, and showTimePicker, which shows the
 * panel in an adaptive modal.
 */
#pragma once

#include "components/ui/ui_language.h"

#include <QCoroTask>
#include <QTime>
#include <QWidget>

#include <optional>

class QLabel;

namespace karvo {

class Theme;
class AdaptiveModal;
class IconButton;

struct TimePickerTexts {
    static QString title(UiLanguage language);   // "Select time"
    static QString hours(UiLanguage language);   // "Hours"
    static QString minutes(UiLanguage language); // "Minutes"
    static QString cancel(UiLanguage language);
    static QString ok(UiLanguage language);
};

// One wrapping number column (hours 0–23 or minutes 0–59): arrows, the mouse wheel and
// the arrow keys step it; typing digits sets it.
class NumberWheel : public QWidget {
    Q_OBJECT
public:
    // Values run from 0 to maximum; name becomes the wheel's accessible name and the base of its
    // arrow buttons' names.
    NumberWheel(int maximum, const QString &name, const Theme &theme, QWidget *parent = nullptr);

    int value() const { return _value; }
    // Out-of-range values wrap into 0..maximum rather than being clamped.
    void setValue(int value);
    void step(int delta);

Q_SIGNALS:
    // Emitted only when the value actually changes.
    void valueChanged(int value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    const Theme &_theme;
    int _maximum;
    int _value = 0;
    // Digits typed so far toward a two-digit value; cleared after two digits, a step or losing the
    // focus.
    QString _typed;
    IconButton *_up;
    IconButton *_down;
};

// A 24-hour time picker.
class TimePickerPanel : public QWidget {
    Q_OBJECT
public:
    TimePickerPanel(const Theme &theme, UiLanguage language, QTime initial,
                    AdaptiveModal *modal = nullptr, QWidget *parent = nullptr);

    QTime time() const;
    void setTime(QTime time);
    NumberWheel *hourWheel() const { return _hours; }
    NumberWheel *minuteWheel() const { return _minutes; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    NumberWheel *_hours;
    NumberWheel *_minutes;
    // The modal that OK and Return close with the time; with none, the panel closes nothing.
    AdaptiveModal *_modal = nullptr;
};

// The task's result comes from the modal, which OK or Return closes with the picked time.
QCoro::Task<std::optional<QTime>> showTimePicker(QWidget *context, const Theme &theme,
                                                 UiLanguage language, QTime initial);

} // namespace karvo
