#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>

namespace karvo {

// Local task reminders. For now it holds the two values the rest of the app shares with
// it: the language of reminder texts and the day a reminder click or a deep link asks the
// home screen to open.
class NotificationService : public QObject {
    Q_OBJECT
public:
    explicit NotificationService(QObject *parent = nullptr);
    ~NotificationService() override;

    // The language code of every reminder text ("ru" gives Russian texts, anything else
    // English). Process-wide: LocaleProvider keeps it in step with the chosen language.
    static inline QString notificationLanguage;

    // The day to open, set by a reminder click or a deep link and emptied by the home
    // screen once it has shown that day. Only the date part counts.
    const std::optional<QDateTime> &openTaskDate() const { return m_openTaskDate; }
    void setOpenTaskDate(std::optional<QDateTime> date);

Q_SIGNALS:
    // Emitted on every set, also when the same day is asked for again.
    void openTaskDateChanged();

private:
    std::optional<QDateTime> m_openTaskDate;
};

} // namespace karvo
