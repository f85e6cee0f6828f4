#pragma once

#include "screens/profile/profile_section.h"

#include <QDateTime>

class QLabel;

namespace karvo {

class AppButton;

// The foot of the page: a scheduled deletion with its date and the button that cancels it,
// then sign-out and the button that schedules the deletion.
class DeletionSection : public ProfileSection {
    Q_OBJECT
public:
    DeletionSection(const ViewEnv &env, QWidget *parent);

    // day.month.year, two-digit day and month, in the date's own time zone.
    static QString formatDate(const QDateTime &date);

    void apply() override;
    void setTexts(const ProfileTexts &texts) override;

    QCoro::Task<void> confirmDeleteAccount();
    QCoro::Task<void> restoreAccount();

Q_SIGNALS:
    // The page asks an anonymous account first.
    void signOutRequested();

private:
    QWidget *_box = nullptr;
    QLabel *_line = nullptr;
    AppButton *_cancelButton = nullptr;
    AppButton *_signOutButton = nullptr;
    AppButton *_deleteButton = nullptr;
};

} // namespace karvo
