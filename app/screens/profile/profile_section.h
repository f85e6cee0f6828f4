#pragma once

#include "components/ui/ui_language.h"
#include "providers/auth_provider.h"
#include "shell/routes.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <optional>
#include <type_traits>

namespace karvo {

struct ProfileTexts;

// How a request ended: the text of what it threw, else its value.
template <typename T> struct Outcome {
    std::optional<QString> failure;
    T value{};
};
template <> struct Outcome<void> {
    std::optional<QString> failure;
};

// Awaits a request and gives back how it ended instead of throwing.
template <typename T> QCoro::Task<Outcome<T>> outcomeOf(QCoro::Task<T> request)
{
    Outcome<T> outcome;
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(request);
        else
            outcome.value = co_await std::move(request);
    } catch (const std::exception &e) {
        outcome.failure = QString::fromUtf8(e.what());
    }
    co_return outcome;
}

// Runs a request on the account, then reloads the user, so that the page shows its effect.
// The session state outlives every view.
template <typename T> QCoro::Task<void> thenRefreshUser(QCoro::Task<T> request, AuthProvider &auth)
{
    co_await std::move(request);
    co_await auth.refreshUser();
}

// One part of the profile page. It reads the signed-in user from the session state and keeps
// only its own state (a step, a busy flag, an error); the page calls apply() whenever the
// session changes, the section calls it whenever its own state does.
class ProfileSection : public QWidget {
    Q_OBJECT
public:
    // Whether a request of the section runs.
    bool busy() const { return _busy; }
    // Brings the widgets in line with the user and the section's own state.
    virtual void apply() = 0;
    // The texts of the language in effect.
    virtual void setTexts(const ProfileTexts &texts) = 0;

protected:
    ProfileSection(const ViewEnv &env, QWidget *parent);

    const ProfileTexts &_texts() const;
    void _showMessage(const QString &text);

    // Runs a request with the section shown busy until it ends. The caller checks its own
    // guard after the await: the section may be gone by then.
    template <typename T> QCoro::Task<Outcome<T>> _whileBusy(QCoro::Task<T> request)
    {
        QPointer<ProfileSection> self(this);
        _busy = true;
        apply();
        Outcome<T> outcome = co_await outcomeOf(std::move(request));
        if (self)
            _busy = false;
        co_return outcome;
    }

    ViewEnv _env;
    bool _busy = false;
};

} // namespace karvo
