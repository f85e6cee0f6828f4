// The profile section against the scriptable loopback server, on the fake clock.
#include "screen_checks.h"
#include "view_env.h"

#include "theme/theme.h"

#include "components/ui/adaptive_modal.h"
#include "components/ui/app_button.h"
#include "components/ui/icon.h"
#include "components/ui/rounded_input.h"
#include "components/ui/snackbar.h"
#include "screens/profile/profile_screen.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QUrlQuery>

using namespace karvo;
using namespace karvo::test;

namespace {

// Builds the user JSON for the id u1 and the given kind, then overlays the given fields.
QJsonObject user(const QString &kind, JsonFields fields = {})
{
    return withFields(userJson("u1", kind), fields);
}

} // namespace

// Checks ProfileScreen against the scriptable loopback server on the fake clock. start() answers
// /api/auth/me with the given user, stores a token and refreshes the user before it builds the
// screen. Later slots change the user by registering a new reply and calling refreshUser again,
// and the screen follows. cleanup() drops the window and the env and resets the shared theme to
// light.
class TestProfileScreen : public QObject {
    Q_OBJECT

    Theme theme;
    // Recreated by every start(). The fake server, its recorded requests and the fake clock all
    // live in s->env.
    std::unique_ptr<ShellEnv> s;
    std::unique_ptr<QWidget> window;
    // A QPointer so that screenGoneDuringRequest can delete the screen and see the pointer go
    // null.
    QPointer<ProfileScreen> screen;

    // width sets the column width, default 700. The height is always 1000. Returns whether the
    // window was exposed.
    bool start(const QJsonObject &me, int width = 700)
    {
        s = std::make_unique<ShellEnv>();
        if (!s->start())
            return false;
        // The reply is registered before refreshUser, so the first /api/auth/me request already
        // receives this user.
        s->env.reply("GET", "/api/auth/me", json(me));
        s->storeToken();
        run(s->auth->refreshUser());
        window = std::make_unique<QWidget>();
        // Themes the window before it is shown, so every label is painted in the current theme
        // from the start.
        themeWindow(window.get(), theme);
        window->resize(width, 1000);
        ViewEnv env{s->context(), theme, s->tray, &s->links, QStringLiteral("karvo.example")};
        screen = new ProfileScreen(env, window.get());
        screen->resize(window->size());
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    template <typename T> T *find(const char *name) const
    {
        return window->findChild<T *>(QString::fromLatin1(name));
    }
    bool shown(const char *name) const
    {
        auto *w = find<QWidget>(name);
        return w && w->isVisible();
    }
    bool click(const char *name) { return clickVisible(find<QAbstractButton>(name)); }
    void type(const char *name, const QString &text) { find<RoundedInput>(name)->setText(text); }
    // Counts the requests the fake server recorded for this method and path, whatever their
    // bodies.
    int requestCount(const QByteArray &method, const QString &path) const
    {
        return int(s->env.requestsTo(method, path).size());
    }
    QString snackbar() const
    {
        Snackbar *bar = Snackbar::current(window.get());
        return bar ? bar->message() : QString();
    }
    // Does nothing when screenshotDir() is empty, so screenshots are taken only when a directory
    // is configured.
    void shoot(const QString &name)
    {
        const QString dir = screenshotDir();
        if (dir.isEmpty())
            return;
        // What a person sees: the layouts settled after the last click.
        QTest::qWait(100);
        // Files are written as profile_<name>.png in that directory.
        window->grab().save(dir + QStringLiteral("/profile_") + name + QStringLiteral(".png"));
    }

private Q_SLOTS:
    void cleanup()
    {
        window.reset();
        s.reset();
        // theme is a member shared by every slot. Some slots switch it to dark, so it is reset
        // here.
        theme.setDark(false);
    }

    // What each kind of account sees.
    void layoutPerKind_data()
    {
        // One row per kind. apple stands for a sign-in kind that is neither anonymous nor
        // credentials: it is registered but has no password to change.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("kindText");
        QTest::addColumn<bool>("changePassword");
        QTest::newRow("anonymous") << "anonymous"
                                   << "Without registration" << false;
        QTest::newRow("credentials") << "credentials"
                                     << "Registered" << true;
        QTest::newRow("other") << "apple"
                               << "Apple ID" << false;
    }
    void layoutPerKind()
    {
        QFETCH(QString, kind);
        QFETCH(QString, kindText);
        QFETCH(bool, changePassword);
        QVERIFY(start(user(kind, {{"username", "anna"}})));
        // Every section check below is either on only for anonymous accounts or on only for the
        // others.
        const bool anonymous = kind == QLatin1String("anonymous");
        QCOMPARE(find<QLabel>("kindLabel")->text(), kindText);
        QCOMPARE(find<QLabel>("nameLabel")->text(), QStringLiteral("anna"));
        QCOMPARE(shown("createPart"), anonymous);
        QCOMPARE(shown("createButton"), anonymous);
        QVERIFY(shown("signOutButton"));
        QCOMPARE(shown("accountPart"), !anonymous);
        QCOMPARE(shown("telegramSection"), !anonymous);
        QCOMPARE(shown("deleteAccountButton"), !anonymous);
        QCOMPARE(shown("emailInputPart"), !anonymous); // no real address: the input shows
        QCOMPARE(shown("changePasswordButton"), changePassword);
        QCOMPARE(shown("usernameField"), !anonymous);
        QVERIFY(!shown("deletionBox"));
        // Every shown control has an accessible name.
        for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
            if (b->isVisible())
                QVERIFY2(!b->accessibleName().isEmpty(), qPrintable(b->objectName()));
        }
    }

    // The name: name, else login, else "Profile".
    void nameFallback()
    {
        QVERIFY(start(user("credentials", {{"name", "Anna K"}, {"username", "anna"}})));
        QCOMPARE(find<QLabel>("nameLabel")->text(), QStringLiteral("Anna K"));
        // This reply has neither name nor username, so the label falls back to Profile.
        s->env.reply("GET", "/api/auth/me", json(user("credentials")));
        run(s->auth->refreshUser());
        QCOMPARE(find<QLabel>("nameLabel")->text(), QStringLiteral("Profile"));
    }

    // A verified address with the placeholder suffix counts as none; a real one shows with
    // its actions.
    void placeholderAddressIsNone()
    {
        QVERIFY(start(user("credentials", {{"email_verified", true}})));
        QVERIFY(!screen->hasRealEmail());
        QVERIFY(shown("emailHint"));
        QCOMPARE(find<QLabel>("emailHint")->text(),
                 QStringLiteral("Add email for password recovery."));
        QVERIFY(shown("emailInputPart"));
        QVERIFY(!shown("emailField"));
        QVERIFY(!shown("sendPasswordButton"));

        // A real address that is verified shows as a field with the send-password action, and the
        // input part is hidden.
        s->env.reply(
            "GET", "/api/auth/me",
            json(user("credentials", {{"email", "anna@mail.example"}, {"email_verified", true}})));
        run(s->auth->refreshUser());
        QVERIFY(screen->hasRealEmail());
        QVERIFY(shown("emailField"));
        QVERIFY(shown("sendPasswordButton"));
        QVERIFY(!shown("emailInputPart"));
        QVERIFY(!shown("emailHint"));
        // Change email opens the input; Cancel closes it.
        QCOMPARE(find<AppButton>("changeEmailButton")->text(), QStringLiteral("Change email"));
        QVERIFY(click("changeEmailButton"));
        // The same button toggles between Change email and Cancel. Pressing it again returns the
        // step to idle and hides the input.
        QCOMPARE(screen->emailStep(), ProfileScreen::EmailStep::change);
        QVERIFY(shown("emailInputPart"));
        QCOMPARE(find<AppButton>("changeEmailButton")->text(), QStringLiteral("Cancel"));
        QVERIFY(click("changeEmailButton"));
        QCOMPARE(screen->emailStep(), ProfileScreen::EmailStep::idle);
        QVERIFY(!shown("emailInputPart"));
        shoot(QStringLiteral("real_address"));

        // An unverified address is none either.
        s->env.reply(
            "GET", "/api/auth/me",
            json(user("credentials", {{"email", "anna@mail.example"}, {"email_verified", false}})));
        run(s->auth->refreshUser());
        QVERIFY(!screen->hasRealEmail());
    }

    // Length is tested before the comparison.
    void passwordLengthBeforeMatch_data()
    {
        QTest::addColumn<QString>("fresh");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("error");
        // A 5-character password with a mismatch still gets the length message, which proves the
        // length is checked before the comparison. At 6 characters the mismatch message appears
        // instead.
        QTest::newRow("5 chars, mismatch") << "abcde"
                                           << "xyz12"
                                           << "Password must be at least 6 characters.";
        QTest::newRow("6 chars, mismatch") << "abcdef"
                                           << "abcdeg"
                                           << "Passwords don't match";
    }
    void passwordLengthBeforeMatch()
    {
        QFETCH(QString, fresh);
        QFETCH(QString, confirmation);
        QFETCH(QString, error);
        QVERIFY(start(user("credentials", {{"username", "anna"}})));
        QVERIFY(click("changePasswordButton"));
        QVERIFY(screen->passwordPanelOpen());
        QCOMPARE(find<AppButton>("changePasswordButton")->text(), QStringLiteral("Cancel"));
        type("currentPasswordInput", QStringLiteral("secret1"));
        type("newPasswordInput", fresh);
        type("confirmNewPasswordInput", confirmation);
        QVERIFY(click("savePasswordButton"));
        QCOMPARE(screen->passwordError(), std::optional<QString>(error));
        QVERIFY(shown("passwordError"));
        QCOMPARE(find<QLabel>("passwordError")->text(), error);
        // Both errors are found on the client, so no request reaches the server.
        QCOMPARE(requestCount("POST", "/api/profile/change-password"), 0);
        // Closing the panel clears its inputs and its message.
        QVERIFY(click("changePasswordButton"));
        QVERIFY(!screen->passwordPanelOpen());
        QVERIFY(find<RoundedInput>("newPasswordInput")->text().isEmpty());
        QVERIFY(!screen->passwordError());
    }

    void passwordServerErrors()
    {
        QVERIFY(start(user("credentials", {{"username", "anna"}})));
        // The server's Wrong old password message is shown as Wrong current password. The panel
        // stays open so the user can correct the input.
        s->env.reply("POST", "/api/profile/change-password", R"({"error":"Wrong old password"})",
                     400);
        QVERIFY(click("changePasswordButton"));
        type("currentPasswordInput", QStringLiteral("nope"));
        type("newPasswordInput", QStringLiteral("secret2"));
        type("confirmNewPasswordInput", QStringLiteral("secret2"));
        QVERIFY(click("savePasswordButton"));
        QTRY_COMPARE(screen->passwordError(), std::optional<QString>("Wrong current password."));
        QVERIFY(screen->passwordPanelOpen());
    }

    // "Resend" with the address emptied meanwhile sends nothing.
    void resendWithEmptiedAddress()
    {
        QVERIFY(start(user("credentials", {{"username", "anna"}})));
        s->env.reply("POST", "/api/profile/set-email", R"({"message":"Code sent"})");
        // The spaces around the address are trimmed. Both the request body and the snackbar carry
        // the bare address.
        type("emailInput", QStringLiteral("  anna@mail.example "));
        QVERIFY(click("sendCodeButton"));
        QTRY_COMPARE(screen->emailStep(), ProfileScreen::EmailStep::codeSent);
        QCOMPARE(requestCount("POST", "/api/profile/set-email"), 1);
        QCOMPARE(s->env.requestsTo("POST", "/api/profile/set-email")
                     .first()
                     .jsonBody()
                     .value("email")
                     .toString(),
                 QStringLiteral("anna@mail.example"));
        QCOMPARE(snackbar(), QStringLiteral("Code sent to anna@mail.example"));
        QVERIFY(shown("codeInputPart"));
        QCOMPARE(find<QLabel>("codeSentLine")->text(),
                 QStringLiteral("Code sent to anna@mail.example"));
        shoot(QStringLiteral("code_sent"));

        // The first resend still has the address and sends a second request.
        QVERIFY(click("resendButton"));
        QTRY_COMPARE(requestCount("POST", "/api/profile/set-email"), 2);
        // Waits until the screen is no longer busy, so the next click is judged on the empty
        // address and not on the request still running.
        QTRY_VERIFY(!screen->emailBusy());
        type("emailInput", QString());
        QVERIFY(click("resendButton"));
        // Gives any stray request time to arrive before the count is checked.
        QTest::qWait(50);
        QCOMPARE(requestCount("POST", "/api/profile/set-email"), 2);
        QVERIFY(!screen->emailBusy());
    }

    // At the code step the user can go back and correct a mistyped address; the corrected
    // one gets the next code.
    void codeStepGoesBackToTheAddress()
    {
        QVERIFY(start(user("credentials", {{"username", "anna"}})));
        s->env.reply("POST", "/api/profile/set-email", R"({"message":"Code sent"})");
        // Deliberately mistyped as mial. The next step corrects it.
        type("emailInput", QStringLiteral("anna@mial.example"));
        QVERIFY(click("sendCodeButton"));
        QTRY_COMPARE(screen->emailStep(), ProfileScreen::EmailStep::codeSent);
        QVERIFY(!shown("emailInputPart"));

        QVERIFY(click("changeAddressButton"));
        QCOMPARE(screen->emailStep(), ProfileScreen::EmailStep::change);
        QVERIFY(shown("emailInputPart"));
        // Going back keeps the address that was sent, ready to be edited.
        QCOMPARE(find<RoundedInput>("emailInput")->text(), QStringLiteral("anna@mial.example"));
        type("emailInput", QStringLiteral("anna@mail.example"));
        QVERIFY(click("sendCodeButton"));
        QTRY_COMPARE(requestCount("POST", "/api/profile/set-email"), 2);
        // The last recorded request carries the corrected address.
        QCOMPARE(s->env.requestsTo("POST", "/api/profile/set-email")
                     .last()
                     .jsonBody()
                     .value("email")
                     .toString(),
                 QStringLiteral("anna@mail.example"));
        QTRY_COMPARE(screen->emailStep(), ProfileScreen::EmailStep::codeSent);
    }

    // The phone card is labelled in the screen's language.
    void phoneLabelFollowsTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("label");
        QTest::newRow("en") << "en"
                            << "Phone";
        QTest::newRow("ru") << "ru" << QStringLiteral(u"Телефон");
    }
    void phoneLabelFollowsTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, label);
        QVERIFY(start(user("credentials", {{"username", "anna"}, {"phone", "+7 900 000-00-00"}})));
        // The locale is changed after the screen is built. QTRY waits for the labels to follow.
        window->setLocale(QLocale(language));
        auto *phone = find<QWidget>("phoneField");
        QVERIFY(phone && phone->isVisible());
        // True if any label inside the phone card reads the expected text.
        const auto hasLabel = [&] {
            const QList<QLabel *> labels = phone->findChildren<QLabel *>();
            return std::any_of(labels.cbegin(), labels.cend(),
                               [&](const QLabel *l) { return l->text() == label; });
        };
        QTRY_VERIFY(hasLabel());
    }

    // In a narrow column the long Russian labels of the e-mail actions are shown whole.
    void narrowRussianActionsAreWhole()
    {
        // 420 is a narrow width, where the Russian labels are longest compared with the column.
        QVERIFY(start(
            user("credentials",
                 {{"username", "anna"}, {"email", "anna@mail.example"}, {"email_verified", true}}),
            420));
        // Setting the locale after the build retranslates the buttons. The text check below waits
        // for that.
        window->setLocale(QLocale(QStringLiteral("ru")));
        QTRY_COMPARE(find<AppButton>("sendPasswordButton")->text(),
                     QStringLiteral(u"Отправить пароль на почту"));
        // Lets the layouts settle after the retranslation before the widths are measured.
        QTest::qWait(50);
        for (const char *name : {"sendPasswordButton", "changeEmailButton"}) {
            auto *button = find<AppButton>(name);
            QVERIFY(button->isVisible());
            // A button must be at least as wide as its size hint, so its label is not cut. Its
            // top-right corner must also lie inside the screen.
            QVERIFY2(button->width() >= button->sizeHint().width(), name);
            QVERIFY2(screen->rect().contains(button->mapTo(screen, button->rect().topRight())),
                     name);
        }
        shoot(QStringLiteral("narrow_ru_actions"));
    }

    void emailErrors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("russian");
        // The rows show that the mapping works from the status and the server message. A bare HTTP
        // 409 is enough for the in-use message. Text that matches no case is shown raw after the
        // Error: prefix.
        QTest::newRow("taken") << "HTTP 409: Email already taken"
                               << "This email is already in use."
                               << "Этот email уже используется.";
        QTest::newRow("409 only") << "HTTP 409"
                                  << "This email is already in use."
                                  << "Этот email уже используется.";
        QTest::newRow("invalid email") << "HTTP 400: Invalid email"
                                       << "Invalid email format."
                                       << "Неверный формат email.";
        QTest::newRow("invalid code") << "HTTP 400: Invalid code"
                                      << "Invalid verification code."
                                      << "Неверный код подтверждения.";
        QTest::newRow("expired") << "HTTP 400: Code expired"
                                 << "Code expired. Request a new one."
                                 << "Код истёк. Запросите новый.";
        QTest::newRow("send failed") << "HTTP 500: Failed to send"
                                     << "Failed to send email. Try again later."
                                     << "Не удалось отправить письмо. Попробуйте позже.";
        QTest::newRow("no pending") << "HTTP 400: No pending email"
                                    << "Enter email first."
                                    << "Сначала введите email.";
        QTest::newRow("not verified") << "HTTP 400: Email not verified"
                                      << "Email not verified."
                                      << "Почта не подтверждена.";
        QTest::newRow("other") << "Connection failed: refused"
                               << "Error: Connection failed: refused"
                               << "Ошибка: Connection failed: refused";
    }
    void emailErrors()
    {
        QFETCH(QString, text);
        QFETCH(QString, english);
        QFETCH(QString, russian);
        // These are static functions, so they are checked in both languages without building a
        // screen.
        QCOMPARE(ProfileScreen::_friendlyEmailError(text, UiLanguage::english), english);
        QCOMPARE(ProfileScreen::_friendlyEmailError(text, UiLanguage::russian), russian);
    }

    void createAccountErrors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("english");
        QTest::newRow("taken") << "HTTP 409: Username already taken"
                               << "This username is already taken. Choose another.";
        // Any message about the username rule maps to the full rule text.
        QTest::newRow("rule") << "HTTP 400: Username must be 3-30 characters"
                              << "Username: 3–30 characters, only letters, numbers and _.";
        QTest::newRow("password") << "HTTP 400: Password must be at least 6 characters"
                                  << "Password must be at least 6 characters.";
        QTest::newRow("other") << "HTTP 500"
                               << "Error: HTTP 500";
    }
    void createAccountErrors()
    {
        QFETCH(QString, text);
        QFETCH(QString, english);
        QCOMPARE(ProfileScreen::_friendlyError(text, UiLanguage::english), english);
    }

    void passwordErrors()
    {
        // A Russian mapping, a password-length match, and the fallback for a status with no
        // message.
        QCOMPARE(
            ProfileScreen::_friendlyPasswordError("HTTP 400: No password set", UiLanguage::russian),
            QStringLiteral("Пароль не задан для этого аккаунта."));
        QCOMPARE(ProfileScreen::_friendlyPasswordError("HTTP 400: at least 6 characters",
                                                       UiLanguage::english),
                 QStringLiteral("Password must be at least 6 characters."));
        QCOMPARE(ProfileScreen::_friendlyPasswordError("HTTP 502", UiLanguage::english),
                 QStringLiteral("Error: HTTP 502"));
    }

    // Anonymous: mismatching passwords stop before the server; an empty login does nothing.
    void createAccountChecks()
    {
        // An anonymous account shows the create form, so the create fields exist here.
        QVERIFY(start(user("anonymous")));
        type("usernameInput", QStringLiteral("anna"));
        type("passwordInput", QStringLiteral("secret1"));
        type("confirmInput", QStringLiteral("secret2"));
        QVERIFY(click("createButton"));
        // The mismatch is reported at once in a snackbar, without waiting for any request.
        QCOMPARE(snackbar(), QStringLiteral("Passwords don't match"));
        // A login of spaces only counts as empty once trimmed, even with matching passwords.
        type("usernameInput", QStringLiteral("   "));
        type("confirmInput", QStringLiteral("secret1"));
        QVERIFY(click("createButton"));
        QTest::qWait(30);
        // Neither attempt reached the server.
        QCOMPARE(requestCount("POST", "/api/auth/set-credentials"), 0);
    }

    // The bot link is polled every 3 s, 40 times at most, then no more.
    void pollingEndsAfterFortyTries()
    {
        QVERIFY(start(user("credentials", {{"username", "anna"}})));
        // The slash in the token checks that it is encoded in the link and decodes back unchanged.
        s->env.reply("POST", "/api/profile/telegram-link", R"({"token":"lk-1/x"})");
        // One /me request comes from start() and one from the screen right after it is created.
        // The count 2 is the baseline for polling.
        QTRY_COMPARE(requestCount("GET", "/api/auth/me"), 2); // the one right after creation
        QVERIFY(click("connectTelegramButton"));
        QTRY_VERIFY(screen->awaitingTelegram());
        QCOMPARE(snackbar(), QStringLiteral("Link ready! Opening Telegram..."));
        QCOMPARE(s->links.opened.size(), 1);
        const QUrl url = s->links.opened.first();
        // The link is an https address whose path is /karvo_bot.
        QCOMPARE(url.scheme(), QStringLiteral("https"));
        QCOMPARE(url.path(), QStringLiteral("/karvo_bot"));
        QCOMPARE(QUrlQuery(url).queryItemValue(QStringLiteral("start"), QUrl::FullyDecoded),
                 QStringLiteral("lk-1/x"));
        // The link is already open, so the screen is no longer busy even though it is still
        // waiting for the bot.
        QVERIFY(!screen->telegramBusy());

        // The pauses armed so far (each attempt arms its own once the previous one ended).
        auto pauses = [this] { return int(s->env.clock.singleShotDelays().count(3000)); };
        // Each attempt first waits for its own pause to be armed. At 2999 ms no poll has gone out
        // yet. One more millisecond fires it. For attempt 1 the count stays at 2 and then becomes
        // 3.
        for (int attempt = 1; attempt <= ProfileScreen::kTelegramPollAttempts; ++attempt) {
            QTRY_COMPARE(pauses(), attempt);
            s->env.clock.advance(std::chrono::milliseconds(2999));
            QTest::qWait(5);
            QCOMPARE(requestCount("GET", "/api/auth/me"), 1 + attempt);
            s->env.clock.advance(std::chrono::milliseconds(1));
            QTRY_COMPARE(requestCount("GET", "/api/auth/me"), 2 + attempt);
        }
        // After the last attempt the screen stops waiting.
        QTRY_VERIFY(!screen->awaitingTelegram());
        // Even 30 more seconds bring no further request and no new pause.
        s->env.clock.advance(std::chrono::seconds(30));
        QTest::qWait(50);
        // The total is the baseline of 2 plus one request per attempt.
        QCOMPARE(requestCount("GET", "/api/auth/me"), 2 + ProfileScreen::kTelegramPollAttempts);
        QCOMPARE(pauses(), ProfileScreen::kTelegramPollAttempts);
    }

    // Coming back to the app ends the polling at once with a single refresh.
    void foregroundEndsPolling()
    {
        QVERIFY(start(user("credentials", {{"username", "anna"}})));
        s->env.reply("POST", "/api/profile/telegram-link", R"({"token":"lk-2"})");
        QTRY_COMPARE(requestCount("GET", "/api/auth/me"), 2);
        QVERIFY(click("connectTelegramButton"));
        QTRY_VERIFY(screen->awaitingTelegram());
        QTRY_COMPARE(s->env.clock.singleShotDelays().count(3000), 1);
        s->env.clock.advance(std::chrono::seconds(3));
        QTRY_COMPARE(requestCount("GET", "/api/auth/me"), 3);

        // Returning to the app stops the waiting at once, which is checked without QTRY, and sends
        // exactly one refresh, which brings the count to 4.
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QVERIFY(!screen->awaitingTelegram());
        QTRY_COMPARE(requestCount("GET", "/api/auth/me"), 4);
        // The polling really ended: a minute on the fake clock adds no request.
        s->env.clock.advance(std::chrono::seconds(60));
        QTest::qWait(50);
        QCOMPARE(requestCount("GET", "/api/auth/me"), 4);
        // Not awaiting: coming back does nothing.
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QTest::qWait(30);
        QCOMPARE(requestCount("GET", "/api/auth/me"), 4);
    }

    // A failed link: the fixed message, nothing opened, no polling.
    void linkFailure()
    {
        QVERIFY(start(user("credentials", {{"username", "anna"}})));
        // Any error status gives the same fixed message, whatever the body says.
        s->env.reply("POST", "/api/profile/telegram-link", R"({"error":"nope"})", 500);
        QVERIFY(click("connectTelegramButton"));
        QTRY_COMPARE(snackbar(), QStringLiteral("Failed to generate link. Try again."));
        QVERIFY(!screen->awaitingTelegram());
        QVERIFY(!screen->telegramBusy());
        QVERIFY(s->links.opened.isEmpty());
    }

    // The screen going away while a request runs: the flow ends without touching it.
    void screenGoneDuringRequest()
    {
        QVERIFY(start(user("credentials", {{"username", "anna"}})));
        // The Hold action keeps the response back until releaseHeld, so the screen can be deleted
        // while the request is still running.
        s->env.server.on("POST", "/api/profile/telegram-link",
                         FakeResponse::withAction(FakeResponse::Action::Hold, R"({"token":"t"})"));
        QVERIFY(click("connectTelegramButton"));
        QTRY_COMPARE(s->env.server.heldCount(), 1);
        // Deleting the screen removes it from the window and sets the QPointer to null.
        delete screen.data();
        QVERIFY(!screen);
        s->env.server.releaseHeld();
        // After the held reply arrives, nothing is opened, so the ended flow did not act on the
        // deleted screen.
        QTest::qWait(50);
        QVERIFY(s->links.opened.isEmpty());
    }

    // A scheduled deletion without its date shows today's (on the fake clock).
    void deletionWithoutDateShowsToday_data()
    {
        QTest::addColumn<QJsonValue>("scheduled");
        QTest::addColumn<QString>("text");
        // The dates are shown as day.month.year. 2025-06-05 is shown as 05.06.2025.
        QTest::newRow("no date") << QJsonValue() << "Account will be deleted on 12.03.2025";
        QTest::newRow("with date")
            << QJsonValue("2025-06-05T10:00:00.000Z") << "Account will be deleted on 05.06.2025";
    }
    void deletionWithoutDateShowsToday()
    {
        QFETCH(QJsonValue, scheduled);
        QFETCH(QString, text);
        // Both rows also carry deleted_at. The scheduled value is either null or the date from the
        // row.
        QVERIFY(start(user("credentials", {{"username", "anna"},
                                           {"deleted_at", "2025-03-07T10:00:00.000Z"},
                                           {"delete_scheduled_at", scheduled}})));
        QVERIFY(shown("deletionBox"));
        QCOMPARE(find<QLabel>("deletionLine")->text(), text);
        QVERIFY(shown("cancelDeletionButton"));
        QVERIFY(!shown("deleteAccountButton"));
    }

    void formatDate()
    {
        // Moscow is UTC+3, so 23:30 there is 20:30 UTC, which is 05:30 on 3 January in Tokyo
        // (UTC+9). The formatter uses the zone of the date it is given.
        const QDateTime d(QDate(2026, 1, 2), QTime(23, 30), QTimeZone("Europe/Moscow"));
        QCOMPARE(ProfileScreen::_formatDate(d), QStringLiteral("02.01.2026"));
        // In the date's own zone: 23:30 in Moscow is already the next day in Tokyo.
        QCOMPARE(ProfileScreen::_formatDate(d.toTimeZone(QTimeZone("Asia/Tokyo"))),
                 QStringLiteral("03.01.2026"));
    }

    // Mail-a-password asks first; dismissing sends nothing.
    void sendPasswordAsksFirst()
    {
        QVERIFY(
            start(user("credentials", {{"email", "anna@mail.example"}, {"email_verified", true}})));
        s->env.reply("POST", "/api/profile/send-password", R"({"message":"ok"})");
        QVERIFY(click("sendPasswordButton"));
        QTRY_VERIFY(window->findChild<AdaptiveModal *>());
        // Escape sent to the focused widget closes the dialog without answering it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!window->findChild<AdaptiveModal *>());
        QTest::qWait(30);
        // Dismissing the question sends nothing.
        QCOMPARE(requestCount("POST", "/api/profile/send-password"), 0);
    }

    // An anonymous account loses its tasks when it signs out: it is asked first, in its
    // language. A registered account signs out at once.
    void anonymousSignOutAsksFirst_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("answer"); // -1: dismissed with Escape
        QTest::addColumn<bool>("signedOut");
        QTest::newRow("create account") << "anonymous"
                                        << "en" << 0 << false;
        QTest::newRow("sign out anyway") << "anonymous"
                                         << "ru" << 1 << true;
        QTest::newRow("cancel") << "anonymous"
                                << "en" << 2 << false;
        QTest::newRow("dismissed") << "anonymous"
                                   << "en" << -1 << false;
        // -2 means no dialog is expected, so the dialog branch below is skipped.
        QTest::newRow("registered: no question") << "credentials"
                                                 << "en" << -2 << true;
    }
    void anonymousSignOutAsksFirst()
    {
        QFETCH(QString, kind);
        QFETCH(QString, language);
        QFETCH(int, answer);
        QFETCH(bool, signedOut);
        QVERIFY(start(user(kind)));
        window->setLocale(QLocale(language));
        QVERIFY(click("signOutButton"));
        if (answer != -2) {
            QTRY_VERIFY(window->findChild<AdaptiveModal *>());
            auto *modal = window->findChild<AdaptiveModal *>();
            const bool ru = language == QLatin1String("ru");
            // Gathers every label text in the dialog. On failure all of them are printed, joined
            // with |.
            QStringList texts;
            for (QLabel *label : modal->findChildren<QLabel *>())
                texts << label->text();
            QVERIFY2(texts.contains(ru ? QStringLiteral(u"Вы не зарегистрированы: после выхода "
                                                        u"доступ к задачам будет потерян. "
                                                        u"Сначала создать аккаунт?")
                                       : QStringLiteral("You are not registered: signing out "
                                                        "loses access to your tasks. Create an "
                                                        "account first?")),
                     qPrintable(texts.join('|')));
            const QStringList labels =
                ru ? QStringList{QStringLiteral(u"Создать аккаунт"),
                                 QStringLiteral(u"Всё равно выйти"), QStringLiteral(u"Отмена")}
                   : QStringList{"Create account", "Sign out anyway", "Cancel"};
            // The buttons are named choice0 to choice2 and appear in the order of labels. answer
            // is the index of the button to press.
            for (int i = 0; i < labels.size(); ++i) {
                auto *button = modal->findChild<AppButton *>(QStringLiteral("choice%1").arg(i));
                QVERIFY(button);
                QCOMPARE(button->text(), labels.at(i));
            }
            // answer 0 asks to create the account, 1 signs out anyway, 2 cancels, and -1 presses
            // Escape instead of a button.
            if (answer >= 0)
                QVERIFY(clickVisible(
                    modal->findChild<AppButton *>(QStringLiteral("choice%1").arg(answer))));
            else
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QTRY_VERIFY(!window->findChild<AdaptiveModal *>());
        }
        // QTRY waits for the expected state. The second check after a pause makes sure the state
        // does not change later, for example through a delayed sign-out.
        QTRY_COMPARE(!s->auth->isLoggedIn(), signedOut);
        QTest::qWait(30);
        QCOMPARE(!s->auth->isLoggedIn(), signedOut);
        if (answer == 0) // the form to create the account has the focus
            QTRY_COMPARE(QApplication::focusWidget(),
                         find<RoundedInput>("usernameInput")->lineEdit());
    }

    // Every text of the page stands out from what is behind it, in both themes.
    void textStandsOutInBothThemes_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void textStandsOutInBothThemes()
    {
        QFETCH(bool, dark);
        // The theme is switched before start(), so the window is themed with it from the start.
        theme.setDark(dark);
        QVERIFY(start(withFields(
            user("credentials"),
            {{"username", "anna_k"}, {"email", "anna@mail.example"}, {"email_verified", true}})));
        QVERIFY(shown("nameLabel"));
        QVERIFY(shown("telegramTitle"));
        // faintLabels returns one description per label that does not stand out. An empty list
        // passes, and a failure lists them separated by ;.
        const QStringList faint = faintLabels(window.get());
        QVERIFY2(faint.isEmpty(), qPrintable(faint.join(QStringLiteral("; "))));
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("width");
        QTest::newRow("light_en_registered") << false << "en"
                                             << "credentials" << 900;
        QTest::newRow("dark_ru_registered") << true << "ru"
                                            << "credentials" << 900;
        QTest::newRow("light_ru_anonymous") << false << "ru"
                                            << "anonymous" << 380;
        QTest::newRow("dark_en_anonymous") << true << "en"
                                           << "anonymous" << 380;
        QTest::newRow("dark_en_linked_deleting") << true << "en"
                                                 << "linked" << 500;
        // Adds 12 more rows, for 3 widths times 2 themes times 2 languages, with tags such as
        // dark_ru_registered_800.
        for (const int width : {420, 800, 1280}) {
            for (const bool dark : {false, true}) {
                for (const char *language : {"en", "ru"}) {
                    const QByteArray tag = QByteArray(dark ? "dark_" : "light_") + language +
                                           "_registered_" + QByteArray::number(width);
                    QTest::newRow(tag.constData())
                        << dark << QString::fromLatin1(language) << "credentials" << width;
                }
            }
        }
    }
    void screenshots()
    {
        QFETCH(bool, dark);
        QFETCH(QString, language);
        QFETCH(QString, kind);
        QFETCH(int, width);
        theme.setDark(dark);
        // linked is not a server kind. It is a credentials account with the bot linked and a
        // deletion scheduled.
        QJsonObject me = user(kind == QLatin1String("linked") ? "credentials" : kind);
        if (kind != QLatin1String("anonymous"))
            me = withFields(me, {{"username", "anna_k"},
                                 {"email", "anna@mail.example"},
                                 {"email_verified", true},
                                 {"phone", "+7 900 000-00-00"}});
        if (kind == QLatin1String("linked"))
            me = withFields(me, {{"telegram_chat_id", 777},
                                 {"telegram_username", "anna_k"},
                                 {"deleted_at", "2025-03-07T10:00:00.000Z"},
                                 {"delete_scheduled_at", "2025-06-05T10:00:00.000Z"}});
        QVERIFY(start(me, width));
        window->setLocale(QLocale(language));
        // For a credentials account the password panel is opened, so the screenshot shows it too.
        if (kind == QLatin1String("credentials"))
            QVERIFY(click("changePasswordButton"));
        // Resized after the locale change to a taller window, so the whole page fits in the
        // capture.
        window->resize(width, 1200);
        screen->resize(window->size());
        QTest::qWait(50);
        // The row tag becomes the file name, for example profile_light_en_registered.png.
        shoot(QTest::currentDataTag());
    }
};

// Builds a main() that creates the application and runs every private slot of the class, each data
// row in turn.
QTEST_MAIN(TestProfileScreen)
#include "test_profile_screen.moc"
