/*
 * Builds the foot of the profile page and keeps it in step with the signed-in user. apply() reads
 * the current user from the auth provider and decides what is visible. The red box with the
 * deletion date and its cancel button shows only while a deletion is scheduled. The delete button
 * shows only for a loaded, non-anonymous account with nothing scheduled. The two buttons that call
 * the server start coroutines that guard themselves with a QPointer, because the section may be
 * destroyed while they wait, and they refresh the user after the request.
 */
#include "screens/profile/deletion_section.h"

#include "components/ui/app_button.h"
#include "components/ui/confirm_dialog.h"
#include "providers/fire_and_forget.h"
#include "providers/task_provider.h"
#include "screens/profile/profile_kit.h"
#include "screens/profile/profile_texts.h"
#include "services/api_service.h"
#include "theme/theme.h"
#include "utils/clock.h"

#include <QLabel>
#include <QVBoxLayout>

namespace karvo {

namespace {

// The red tint of the box that announces a scheduled deletion.
QColor deletionTint(const Theme &theme)
{
    // The fill is the theme's danger colour at 10% opacity. RoundedBox calls this on every paint,
    // so it follows the theme's current colours.
    return withAlpha(theme.colors().danger, 0.10);
}

} // namespace

DeletionSection::DeletionSection(const ViewEnv &env, QWidget *parent) : ProfileSection(env, parent)
{
    const Theme &theme = _env.theme;
    setObjectName(QStringLiteral("deletionSection"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    _box = new RoundedBox(theme, deletionTint, this);
    _box->setObjectName(QStringLiteral("deletionBox"));
    auto *box = new QVBoxLayout(_box);
    box->setContentsMargins(16, 14, 16, 14);
    box->setSpacing(10);
    _line = makeProfileLine(_box, "deletionLine", 14, ProfileLineLook::text);
    box->addWidget(_line);
    _cancelButton = makeProfileFilledButton(theme, _box, "cancelDeletionButton", 40);
    box->addWidget(_cancelButton);
    // A click handler cannot await, so the restore task is handed to fireAndForget; the task
    // reports its own failure.
    connect(_cancelButton, &AppButton::clicked, this, [this] { fireAndForget(restoreAccount()); });
    column->addWidget(_box);

    // The style is given as a function of the theme rather than as a fixed style. Text and pressed
    // overlay use the danger colour, and the overlay is at 10% alpha.
    auto dangerText = [](const Theme &t) {
        ButtonStyle s = ButtonStyle::text(t);
        s.foreground = t.colors().danger;
        s.pressedOverlay = t.colors().danger;
        s.pressedOverlay.setAlphaF(0.10);
        return s;
    };
    _signOutButton = makeProfileTextButton(theme, this, "signOutButton", QString());
    _signOutButton->setStyleFunction(dangerText);
    // Sign-out is not done here: the click is only forwarded as signOutRequested.
    connect(_signOutButton, &AppButton::clicked, this, &DeletionSection::signOutRequested);
    column->addWidget(_signOutButton, 0, Qt::AlignHCenter);
    _deleteButton = makeProfileTextButton(theme, this, "deleteAccountButton", QString());
    _deleteButton->setStyleFunction([](const Theme &t) {
        ButtonStyle s = ButtonStyle::text(t);
        s.foreground = t.colors().textSecondary;
        return s;
    });
    connect(_deleteButton, &AppButton::clicked, this,
            [this] { fireAndForget(confirmDeleteAccount()); });
    column->addWidget(_deleteButton, 0, Qt::AlignHCenter);
}

void DeletionSection::setTexts(const ProfileTexts &t)
{
    _cancelButton->setText(t.cancelDeletion);
    _signOutButton->setText(t.signOut);
    _deleteButton->setText(t.deleteAccount);
}

void DeletionSection::apply()
{
    const std::optional<User> &user = _env.context.auth.currentUser();
    // With no user loaded, both flags are false, so the box is hidden; the delete button is hidden
    // too because `user` is checked again below.
    const bool anonymous = user && user->isAnonymous();
    const bool scheduled = user && user->deletedAt.has_value();
    // For example, a registered user with deletedAt set sees the box and no delete button. The
    // same user without deletedAt sees only the delete button. An anonymous user sees neither.
    _box->setVisible(scheduled);
    if (scheduled) {
        // The box appears when deletedAt is set, but its date comes from deleteScheduledAt. When
        // that is missing, the current time from the task provider's clock is shown instead.
        const QDateTime when = user->deleteScheduledAt.value_or(_env.context.tasks.clock().now());
        _line->setText(_texts().accountWillBeDeletedOn + formatDate(when));
    }
    _deleteButton->setVisible(user && !anonymous && !scheduled);
}

QString DeletionSection::formatDate(const QDateTime &date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

QCoro::Task<void> DeletionSection::confirmDeleteAccount()
{
    // Taken before the first co_await: `self` becomes null if the section is deleted while
    // suspended, so each resume checks it before touching members.
    QPointer<DeletionSection> self(this);
    const ProfileTexts &t = _texts();
    ApiService &api = _env.context.api;
    AuthProvider &auth = _env.context.auth;
    const bool yes =
        co_await showConfirmDialog(this, _env.theme,
                                   ConfirmDialogTexts{t.deleteAccountTitle, t.deleteAccountText,
                                                      t.cancel, t.deleteAccount, true},
                                   uiLanguageOf(this));
    // A declined dialog ends here without any request.
    if (!self || !yes)
        co_return;
    // The auth provider is passed so the user is refreshed after the deletion request. The result
    // is read as an Outcome whose failure, when set, is the message shown.
    const Outcome<void> deleted = co_await outcomeOf(thenRefreshUser(api.deleteAccount(), auth));
    if (!self)
        co_return;
    _showMessage(deleted.failure ? *deleted.failure : _texts().deletionScheduled);
}

QCoro::Task<void> DeletionSection::restoreAccount()
{
    QPointer<DeletionSection> self(this);
    AuthProvider &auth = _env.context.auth;
    // Unlike deletion, restoring asks for no confirmation and shows nothing on success; only a
    // failure produces a message.
    const Outcome<void> restored =
        co_await outcomeOf(thenRefreshUser(_env.context.api.restoreAccount(), auth));
    if (!self)
        co_return;
    if (restored.failure)
        _showMessage(*restored.failure);
}

} // namespace karvo
