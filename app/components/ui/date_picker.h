#pragma once

#include "components/ui/ui_language.h"

#include <QCoroTask>
#include <QDate>
#include <QStringList>
#include <QWidget>

#include <optional>

class QGridLayout;
class QLabel;

namespace karvo {

class Theme;
class AdaptiveModal;
class IconButton;
class DayCell;

// Names the date picker shows, in English or Russian.
struct DatePickerTexts {
    static QString title(UiLanguage language);                   // "Select date"
    static QString cancel(UiLanguage language);                  // "Cancel"
    static QString ok(UiLanguage language);                      // "OK"
    static QString monthTitle(QDate month, UiLanguage language); // "March 2025" / "Март 2025"
    static QStringList weekdayNames(UiLanguage language);        // Monday first: "Mon" / "Пн"
    static QString longDate(QDate date, UiLanguage language); // "7 March 2025" / "7 марта 2025"
};

// A month calendar with a selected day, bounded by the first and last selectable dates.
class DatePickerPanel : public QWidget {
    Q_OBJECT
public:
    DatePickerPanel(const Theme &theme, UiLanguage language, QDate initial, QDate first, QDate last,
                    AdaptiveModal *modal = nullptr, QWidget *parent = nullptr);

    QDate selectedDate() const { return _selected; }
    QDate shownMonth() const { return _month; }
    void setSelectedDate(QDate date);
    void showMonth(QDate month);
    QString monthTitleText() const;

Q_SIGNALS:
    void selectedDateChanged(QDate date);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _rebuild();
    DayCell *_cellOf(QDate date) const;
    bool _isCell(const QObject *object) const;

    const Theme &_theme;
    UiLanguage _language;
    QDate _selected;
    QDate _first;
    QDate _last;
    QDate _month;
    QLabel *_headline;
    QLabel *_monthTitle;
    IconButton *_previous;
    IconButton *_next;
    QList<QLabel *> _weekdays;
    QList<DayCell *> _cells;
    AdaptiveModal *_modal = nullptr;
};

// Opens the date picker as a modal; completes with the picked date, or nothing when
// cancelled.
QCoro::Task<std::optional<QDate>> showDatePicker(QWidget *context, const Theme &theme,
                                                 UiLanguage language, QDate initial, QDate first,
                                                 QDate last);

} // namespace karvo
