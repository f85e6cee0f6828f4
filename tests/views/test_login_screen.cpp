/*
 * Drives the login screen as a widget test. Each test builds a fresh session environment with a
 * fake server, then a LoginScreen over that session's auth provider and a theme. It clicks and
 * types into children found by object name. Replies are registered on the fake server before the
 * action that triggers them. Assertions then read back what is visible: the error line, the
 * snackbar text, the router location and the requests the server recorded. The cleanup slot runs
 * after every test function and destroys the screen before the theme and session it refers to; the
 * screenshot test calls it itself, because it starts the screen again within one function.
 */
#include "screen_checks.h"
#include "view_env.h"

#include "components/ui/app_button.h"
#include "components/ui/icon.h"
#include "components/ui/progress_ring.h"
#include "components/ui/rounded_input.h"
#include "components/ui/snackbar.h"
#include "shell/routes.h"
#include "theme/theme.h"
#include "l10n/app_localizations.h"
#include "providers/theme_provider.h"
#include "screens/auth/login_screen.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace karvo;
using namespace karvo::test;
using namespace std::chrono_literals;

namespace {

QByteArray authAnswer()
{
    // Canned success body for sign-in or registration: a token plus a user built by userJson with
    // the "credentials" kind, so the auth provider ends up logged in as a non-anonymous account.
    return json(QJsonObject{{"token", "tok-1"}, {"user", userJson("u1", "credentials")}});
}

// Wraps a JSON reply and sets its delay, so a request stays in flight long enough for the busy
// state of the screen to be inspected before the answer arrives.
FakeResponse delayed(int status, const QByteArray &body, std::chrono::milliseconds delay)
{
    // status and body are passed through unchanged; only the delay field differs from a plain
    // FakeResponse::json reply.
    FakeResponse r = FakeResponse::json(status, body);
    r.delay = delay;
    return r;
}

} // namespace

// Test fixture whose members hold one screen at a time; every test function calls start() itself,
// so no state is carried from one function or data row to the next.
class TestLoginScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<SessionEnv> s;
    // Kept as a member so cleanup can destroy it after the screen, which was given a reference to
    // it.
    std::unique_ptr<Theme> theme;
    // Fake URL launcher passed to the screen by pointer; it lives as long as the fixture, so its
    // opened list is cleared in cleanup to keep each test's recorded URLs separate.
    FakeUrlLauncher links;
    // Declared last so that, by reverse destruction order, the screen is destroyed before the
    // theme and the session even without cleanup.
    std::unique_ptr<LoginScreen> screen;

    // Replaces any previous environment and screen, which lets the screenshot loop call it
    // repeatedly. It returns false when the session environment fails to start or the window is
    // never exposed; callers wrap it in QVERIFY.
    bool start(bool russian = false, int width = 500, int height = 900)
    {
        s = std::make_unique<SessionEnv>();
        if (!s->start())
            return false;
        theme = std::make_unique<Theme>(false, 1.0);
        // The fake server's host setting is handed over so the screen builds its legal links
        // against that host, which linksOpenTheProductPages checks.
        screen =
            std::make_unique<LoginScreen>(*s->auth, *theme, &links, s->env.server.hostSetting());
        // The locale is applied before show() so the first layout already uses the chosen
        // language's texts and widths.
        setRussian(russian);
        screen->resize(width, height);
        screen->show();
        // Waits for the window to be mapped; the geometry tests need real, laid-out sizes rather
        // than hints.
        return QTest::qWaitForWindowExposed(screen.get());
    }
    void setRussian(bool russian)
    {
        screen->setLocale(QLocale(russian ? QLocale::Russian : QLocale::English));
    }

    // findChild searches all descendants recursively by object name and type and returns null when
    // nothing matches. Every caller except shown() dereferences the result directly, so each name
    // used must exist on the screen.
    template <typename T> T *find(const char *name) const
    {
        return screen->findChild<T *>(QString::fromLatin1(name));
    }
    AppButton *button(const char *name) const { return find<AppButton>(name); }
    RoundedInput *input(const char *name) const { return find<RoundedInput>(name); }
    // A missing widget counts as hidden. isVisible() is false whenever an ancestor is hidden, so a
    // field inside a closed form reads as not shown.
    bool shown(const char *name) const
    {
        QWidget *w = find<QWidget>(name);
        return w && w->isVisible();
    }
    // The verification page has its own error label, so that one is read while the page is visible
    // and the main page's errorLine otherwise. A hidden label yields an empty string: comparing
    // with QString() means "no error on screen", even if old text is still set.
    QString errorText() const
    {
        auto *line =
            find<QLabel>(shown("verificationPage") ? "verificationErrorLine" : "errorLine");
        return line->isVisible() ? line->text() : QString();
    }
    // Returns clickVisible's result so the tests can wrap each click in QVERIFY.
    bool click(const char *name) { return clickVisible(button(name)); }
    // Clearing first makes each call replace the field's content. keyClicks sends real key events,
    // so the screen reacts to the text as it would to a user; empty text leaves the field empty.
    void type(const char *name, const QString &text)
    {
        RoundedInput *field = input(name);
        field->lineEdit()->clear();
        QTest::keyClicks(field->lineEdit(), text);
    }
    // Clicks the register link only when the confirm field is not yet visible, so the helper also
    // works when registration is already open, as in the repeat submit and the screenshot loop.
    // QVERIFY inside this void helper returns from the helper only, not from the calling test.
    void openRegistration(const QString &login, const QString &password, const QString &confirm,
                          const QString &email = {})
    {
        if (!shown("confirmField"))
            QVERIFY(click("registerLink"));
        type("usernameField", login);
        type("passwordField", password);
        type("confirmField", confirm);
        type("emailField", email);
    }
    // Adds the boolean of each match as 0 or 1, so only calls under /api/auth and /api/profile are
    // counted. The tests use it to prove that local validation stopped before any network call.
    int authRequests() const
    {
        int n = 0;
        for (const RecordedRequest &r : s->env.server.requests())
            n += r.path.startsWith(QLatin1String("/api/auth")) ||
                 r.path.startsWith(QLatin1String("/api/profile"));
        return n;
    }
    // Returns empty when no snackbar is current, so comparisons after a failed call need no null
    // check.
    QString snackbarText() const
    {
        Snackbar *bar = Snackbar::current(screen.get());
        return bar ? bar->message() : QString();
    }

private Q_SLOTS:
    // Runs after every test function and every data row. The screen goes first because it refers
    // to the theme and the session's auth; the URL list is cleared so the next test sees only its
    // own clicks.
    void cleanup()
    {
        screen.reset();
        theme.reset();
        s.reset();
        links.opened.clear();
    }

    // Every mode of the main page and the way between them.
    void modesAndTransitions()
    {
        // At rest only the main page is visible; the credentials form, the recovery panel and the
        // verification page are all closed.
        QVERIFY(start());
        QVERIFY(shown("mainPage"));
        QVERIFY(!shown("verificationPage"));
        QVERIFY(!shown("credentialsForm"));
        QVERIFY(!shown("recoveryPanel"));
        QVERIFY(shown("registerLink"));
        QCOMPARE(button("passwordButton")->text(), QString("Sign in with password"));
        QCOMPARE(button("passwordButton")->iconName(), QString("lock_outline"));

        // Sign-in form.
        QVERIFY(click("passwordButton"));
        // passwordButton toggles the credentials form, and its text becomes "Hide form" while the
        // sign-in form is open.
        QVERIFY(shown("usernameField") && shown("passwordField"));
        QVERIFY(!shown("confirmField") && !shown("emailField"));
        QCOMPARE(button("passwordButton")->text(), QString("Hide form"));
        QCOMPARE(button("submitButton")->text(), QString("Sign In"));
        QCOMPARE(input("usernameField")->lineEdit()->placeholderText(), QString("your username"));
        QCOMPARE(input("passwordField")->lineEdit()->placeholderText(), QString("your password"));
        QCOMPARE(input("passwordField")->lineEdit()->echoMode(), QLineEdit::Password);
        QVERIFY(!shown("registerBackButton"));

        // The recovery panel stays when the form is hidden.
        QVERIFY(click("forgotButton"));
        // In the recovery state, forgotButton itself becomes the "Back" control that closes the
        // panel.
        QVERIFY(shown("recoveryPanel"));
        QCOMPARE(button("forgotButton")->text(), QString("Back"));
        // Hiding the form leaves the recovery panel open, so the two are independent pieces of
        // state.
        QVERIFY(click("passwordButton"));
        QVERIFY(!shown("credentialsForm"));
        QVERIFY(shown("recoveryPanel"));
        QCOMPARE(button("passwordButton")->text(), QString("Sign in with password"));

        // Registration closes the panel.
        QVERIFY(click("registerLink"));
        // Entering registration opens the form in registration mode, closes the recovery panel and
        // hides both the register link and forgotButton.
        QVERIFY(!shown("recoveryPanel"));
        QVERIFY(!shown("registerLink"));
        QVERIFY(shown("confirmField") && shown("emailField"));
        QVERIFY(!shown("forgotButton"));
        QCOMPARE(button("submitButton")->text(), QString("Register"));
        // passwordButton keeps "Sign in with password" in registration mode, because pressing it
        // there switches to sign-in instead of hiding the form.
        QCOMPARE(button("passwordButton")->text(), QString("Sign in with password"));
        // Only the prefix is fixed; the rest of the placeholder is a localized example login.
        QVERIFY(input("usernameField")->lineEdit()->placeholderText().startsWith("e.g. "));
        QCOMPARE(input("passwordField")->lineEdit()->placeholderText(),
                 QString("minimum 6 characters"));
        QCOMPARE(input("confirmField")->lineEdit()->placeholderText(), QString("repeat password"));

        // "Back" keeps the form, in sign-in mode; so does "Sign in with password".
        QVERIFY(click("registerBackButton"));
        // registerBackButton switches back to sign-in mode but leaves the form open.
        QVERIFY(shown("credentialsForm"));
        QVERIFY(!shown("confirmField"));
        QCOMPARE(button("submitButton")->text(), QString("Sign In"));
        QVERIFY(click("registerLink"));
        // Pressed from registration, passwordButton switches to sign-in with the form still
        // visible, which is why its text then reads "Hide form".
        QVERIFY(click("passwordButton"));
        QVERIFY(shown("credentialsForm"));
        QVERIFY(!shown("confirmField"));
        QCOMPARE(button("passwordButton")->text(), QString("Hide form"));

        // The eye button reveals the password.
        QVERIFY(clickVisible(input("passwordField")->eyeButton()));
        // The eye button switches the echo mode from Password to Normal.
        QCOMPARE(input("passwordField")->lineEdit()->echoMode(), QLineEdit::Normal);
    }

    // Each row leaves either the login blank, or made only of spaces, or the password empty. The
    // space-only rows show that the login is trimmed before the emptiness check.
    void emptyInputsDoNothing_data()
    {
        QTest::addColumn<bool>("registration");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");

        QTest::newRow("sign-in, no login") << false << ""
                                           << "secret1";
        // Three spaces trim to an empty login, so this row behaves exactly like the one without a
        // login.
        QTest::newRow("sign-in, login of spaces") << false << "   "
                                                  << "secret1";
        QTest::newRow("sign-in, no password") << false << "anna"
                                              << "";
        QTest::newRow("registration, no login") << true << ""
                                                << "secret1";
        QTest::newRow("registration, login of spaces") << true << "  "
                                                       << "secret1";
        QTest::newRow("registration, no password") << true << "anna"
                                                   << "";
    }
    // Covers both modes; in every row the submit must produce no signal, no error text and no
    // request.
    void emptyInputsDoNothing()
    {
        QFETCH(bool, registration);
        QFETCH(QString, login);
        QFETCH(QString, password);
        QVERIFY(start());
        QVERIFY(click(registration ? "registerLink" : "passwordButton"));
        type("usernameField", login);
        type("passwordField", password);
        // The confirmation deliberately differs from the password. Because no mismatch error
        // appears, the empty-input check must run before the match check and end the submit
        // silently.
        if (registration)
            type("confirmField", QStringLiteral("other"));
        // The spy is attached after typing, so only effects of the submit are counted.
        QSignalSpy changed(s->auth.get(), &AuthProvider::changed);
        QVERIFY(click("submitButton"));
        // A short wait lets any queued request or signal surface before asserting that nothing
        // happened.
        QTest::qWait(50);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(errorText(), QString());
        QCOMPARE(authRequests(), 0);
    }

    void passwordChecks_data()
    {
        QTest::addColumn<bool>("russian");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        // The rows pin the order of the checks. "123" against "124" is both too short and
        // mismatched, yet the mismatch text is shown, so matching is checked before length. Six
        // spaces pass both checks and are sent unchanged, so the password is never trimmed.
        QTest::addColumn<QString>("error"); // empty: the registration is sent

        QTest::newRow("mismatch before length") << false << "123"
                                                << "124"
                                                << "Passwords don't match";
        QTest::newRow("mismatch, Russian") << true << "123"
                                           << "124" << u"Пароли не совпадают"_qs;
        QTest::newRow("5 characters") << false << "12345"
                                      << "12345"
                                      << "Password must be at least 6 characters.";
        QTest::newRow("5 characters, Russian")
            << true << "12345"
            << "12345" << u"Пароль должен быть не менее 6 символов."_qs;
        QTest::newRow("6 characters") << false << "123456"
                                      << "123456"
                                      << "";
        QTest::newRow("password of spaces sent as typed") << false << "      "
                                                          << "      "
                                                          << "";
    }
    void passwordChecks()
    {
        QFETCH(bool, russian);
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QString, error);
        QVERIFY(start(russian));
        // The reply is registered before the submit so the fake server answers the first
        // registration call.
        s->env.reply("POST", "/api/auth/register", authAnswer());
        // The router is built over the same auth provider, so its location follows the login state
        // set by this screen.
        auto router = buildRouter(*s->auth);
        // The login is padded with spaces; the request body must carry it trimmed, while the
        // password is compared exactly as typed.
        openRegistration(QStringLiteral("  anna  "), password, confirmation);
        QVERIFY(click("submitButton"));
        // Error rows stop here: the message is on screen and no auth or profile request was sent.
        if (!error.isEmpty()) {
            QCOMPARE(errorText(), error);
            QCOMPARE(authRequests(), 0);
            return;
        }
        // Registration completes asynchronously, so QTRY polls until the provider reports a login.
        QTRY_VERIFY(s->auth->isLoggedIn());
        const QList<RecordedRequest> sent = s->env.requestsTo("POST", "/api/auth/register");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].jsonBody().value("username").toString(), QString("anna"));
        QCOMPARE(sent[0].jsonBody().value("password").toString(), password);
        // Without an e-mail address the router opens the home screen at once.
        QCOMPARE(router->location(), kHomePath);
    }

    void errorMapping_data()
    {
        QTest::addColumn<QString>("operation");
        // Status 0 makes the server drop the connection instead of replying.
        QTest::addColumn<int>("status"); // 0: the connection is dropped
        QTest::addColumn<QString>("serverMessage");
        QTest::addColumn<bool>("russian");
        QTest::addColumn<QString>("shown");

        QTest::newRow("401 on sign-in")
            << "login" << 401 << "Invalid credentials" << false << "Wrong username or password.";
        QTest::newRow("401 on sign-in, Russian")
            << "login" << 401 << "Invalid credentials" << true << u"Неверный логин или пароль."_qs;
        QTest::newRow("409 on registration") << "register" << 409 << "Conflict" << false
                                             << "This username is already taken. Choose another.";
        // The message contains "expired", but the 404 status wins and the screen shows the
        // not-found text.
        QTest::newRow("404 and expired")
            << "forgot" << 404 << "Code expired" << false << "User not found.";
        QTest::newRow("no verified email") << "forgot" << 400 << "No verified email" << false
                                           << "No email linked. Password recovery is not possible.";
        QTest::newRow("mail not sent") << "forgot" << 502 << "Failed to send" << false
                                       << "Failed to send email. Try again later.";
        QTest::newRow("dropped connection")
            << "login" << 0 << "" << false << "No connection to server.";
        // A message that matches no row is shown as "HTTP <status>: <server message>", for example
        // "HTTP 500: Teapot trouble".
        QTest::newRow("unmatched text shown as is")
            << "login" << 500 << "Teapot trouble" << false << "HTTP 500: Teapot trouble";
    }
    void errorMapping()
    {
        QFETCH(QString, operation);
        QFETCH(int, status);
        QFETCH(QString, serverMessage);
        QFETCH(bool, russian);
        QFETCH(QString, shown);
        QVERIFY(start(russian));
        // Any operation other than login or register targets the forgot-password endpoint.
        const QString path = operation == "login"      ? "/api/auth/login"
                             : operation == "register" ? "/api/auth/register"
                                                       : "/api/auth/forgot-password";
        if (status == 0)
            s->env.server.on("POST", path, FakeResponse::withAction(FakeResponse::Action::Drop));
        else
            s->env.reply("POST", path, json(QJsonObject{{"error", serverMessage}}), status);

        // Recovery is reachable only after opening the form and then the recovery panel; the reset
        // button sends the request.
        if (operation == "forgot") {
            QVERIFY(click("passwordButton"));
            QVERIFY(click("forgotButton"));
            type("forgotUsernameField", QStringLiteral("anna"));
            QVERIFY(click("resetButton"));
        } else if (operation == "register") {
            openRegistration(QStringLiteral("anna"), QStringLiteral("secret1"),
                             QStringLiteral("secret1"));
            QVERIFY(click("submitButton"));
        } else {
            QVERIFY(click("passwordButton"));
            type("usernameField", QStringLiteral("anna"));
            type("passwordField", QStringLiteral("wrong-one"));
            QVERIFY(click("submitButton"));
        }
        // Waits until the provider finishes, whether it succeeds or fails, before reading the
        // error line.
        QTRY_VERIFY(!s->auth->isLoading());
        QCOMPARE(errorText(), shown);
        // The input stays for another try.
        if (operation == "login")
            QCOMPARE(input("passwordField")->text(), QString("wrong-one"));
        // Switching modes does not clear the error line.
        QVERIFY(click("passwordButton"));
        // After passwordButton changes the form, the same error text is still visible.
        QCOMPARE(errorText(), shown);
    }

    // The first matching row of the table wins; texts from the app itself map too.
    void friendlyErrorTable_data()
    {
        // friendlyErrorTable passes the text column straight to _friendlyError. The english and
        // russian columns are the expected results for each locale.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("russian");

        // "HTTP 401: 409" contains both codes; the wrong-credentials text is shown, so the 401 row
        // comes before the 409 row.
        QTest::newRow("401 before 409")
            << "HTTP 401: 409"
            << "Wrong username or password." << u"Неверный логин или пароль."_qs;
        // The app's own mismatch text maps to the mismatch text of the current locale, in either
        // direction, while the length text passes through unchanged.
        QTest::newRow("Russian mismatch text")
            << u"Пароли не совпадают"_qs << "Passwords don't match" << u"Пароли не совпадают"_qs;
        QTest::newRow("length text unchanged") << "Password must be at least 6 characters."
                                               << "Password must be at least 6 characters."
                                               << "Password must be at least 6 characters.";
        QTest::newRow("invalid code")
            << "HTTP 400: Invalid code"
            << "Invalid verification code." << u"Неверный код подтверждения."_qs;
        QTest::newRow("expired alone")
            << "HTTP 410: Code expired"
            << "Code expired. Request a new one." << u"Код истёк. Запросите новый."_qs;
        QTest::newRow("email in use")
            << "HTTP 400: Email already linked"
            << "This email is already in use." << u"Этот email уже используется."_qs;
        QTest::newRow("invalid email") << "HTTP 400: Invalid email"
                                       << "Invalid email format." << u"Неверный формат email."_qs;
        QTest::newRow("server's wrong-credentials text")
            << "Invalid username or password"
            << "Wrong username or password." << u"Неверный логин или пароль."_qs;
        QTest::newRow("409") << "HTTP 409: Conflict"
                             << "This username is already taken. Choose another."
                             << u"Этот логин уже занят. Выберите другой."_qs;
        QTest::newRow("server's taken text") << "Username already taken"
                                             << "This username is already taken. Choose another."
                                             << u"Этот логин уже занят. Выберите другой."_qs;
        QTest::newRow("connection")
            << "Connection refused"
            << "No connection to server." << u"Нет соединения с сервером."_qs;
        QTest::newRow("socket exception")
            << "SocketException: host unreachable"
            << "No connection to server." << u"Нет соединения с сервером."_qs;
        QTest::newRow("authorization error")
            << "AuthorizationError"
            << "Sign In with Apple is not available on this device."
            << u"Sign In with Apple недоступен на этом устройстве."_qs;
        QTest::newRow("404") << "HTTP 404: Not Found"
                             << "User not found." << u"Пользователь не найден."_qs;
        // Unlike "HTTP 410: Code expired", a 404 carrying the same words yields the not-found
        // text, so the 404 row precedes the expiry row.
        QTest::newRow("404 before expired") << "HTTP 404: Code expired"
                                            << "User not found." << u"Пользователь не найден."_qs;
        QTest::newRow("no verified email")
            << "HTTP 400: No verified email"
            << "No email linked. Password recovery is not possible."
            << u"К аккаунту не привязана почта. Восстановление невозможно."_qs;
        QTest::newRow("mail not sent") << "HTTP 502: Failed to send"
                                       << "Failed to send email. Try again later."
                                       << u"Не удалось отправить письмо. Попробуйте позже."_qs;
        QTest::newRow("English mismatch text")
            << "Passwords don't match"
            << "Passwords don't match" << u"Пароли не совпадают"_qs;
        QTest::newRow("Russian length text unchanged")
            << u"Пароль должен быть не менее 6 символов."_qs
            << u"Пароль должен быть не менее 6 символов."_qs
            << u"Пароль должен быть не менее 6 символов."_qs;
        // Unmatched input is returned unchanged in both locales.
        QTest::newRow("unmatched text unchanged") << "HTTP 500: Teapot trouble"
                                                  << "HTTP 500: Teapot trouble"
                                                  << "HTTP 500: Teapot trouble";
    }
    // _friendlyError is static and is called with each locale's localizations, so this test needs
    // neither start() nor a window.
    void friendlyErrorTable()
    {
        QFETCH(QString, text);
        QFETCH(QString, english);
        QFETCH(QString, russian);
        QCOMPARE(LoginScreen::_friendlyError(text, lookupAppLocalizations("en")), english);
        QCOMPARE(LoginScreen::_friendlyError(text, lookupAppLocalizations("ru")), russian);
    }

    void recoveryPanel()
    {
        QVERIFY(start());
        QVERIFY(click("passwordButton"));
        QVERIFY(click("forgotButton"));
        // An empty login is reported by the word "Username" alone.
        QVERIFY(click("resetButton"));
        // The reset request is not sent; the error line holds only the username label as the hint.
        QCOMPARE(errorText(), QString("Username"));
        QCOMPARE(authRequests(), 0);

        s->env.reply("POST", "/api/auth/forgot-password", json(QJsonObject{{"message", "sent"}}));
        // The padded login must arrive trimmed in the forgot-password body.
        type("forgotUsernameField", QStringLiteral(" anna "));
        QVERIFY(click("resetButton"));
        // A successful reset closes the recovery panel and shows a snackbar.
        QTRY_VERIFY(!shown("recoveryPanel"));
        QCOMPARE(snackbarText(), QString("New password sent to your email!"));
        const auto sent = s->env.requestsTo("POST", "/api/auth/forgot-password");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].jsonBody().value("username").toString(), QString("anna"));
        // No error is left on screen after the success.
        QCOMPARE(errorText(), QString());
    }

    // Registration with an address: the verification step keeps the screen although a token
    // exists; a good code ends it and the router opens the home screen.
    void registrationWithEmailReachesVerification()
    {
        QVERIFY(start());
        auto router = buildRouter(*s->auth);
        s->env.reply("POST", "/api/auth/register", authAnswer());
        s->env.reply("POST", "/api/profile/set-email", json(QJsonObject{{"message", "sent"}}));
        // The e-mail is padded with spaces; the set-email body must carry it trimmed.
        openRegistration(QStringLiteral("anna"), QStringLiteral("secret1"),
                         QStringLiteral("secret1"), QStringLiteral(" anna@example.com "));
        QVERIFY(click("submitButton"));
        QTRY_VERIFY(shown("verificationPage"));
        QVERIFY(!shown("mainPage"));
        QVERIFY(s->auth->isLoggedIn());
        QVERIFY(s->auth->pendingEmailVerification());
        // The router stays on the login path although a token exists, because the pending
        // verification flag holds the user on this screen.
        QCOMPARE(router->location(), kLoginPath);
        QCOMPARE(find<QLabel>("verificationText")->text(),
                 QString("Enter the code sent to anna@example.com to complete registration."));
        QCOMPARE(s->env.requestsTo("POST", "/api/profile/set-email")[0]
                     .jsonBody()
                     .value("email")
                     .toString(),
                 QString("anna@example.com"));

        // An empty code does nothing; "Resend" mails a new code.
        QVERIFY(click("verifyButton"));
        // With an empty code, no verify request is made.
        QCOMPARE(s->env.requestsTo("POST", "/api/profile/verify-email").size(), 0);
        QVERIFY(click("resendButton"));
        // The count of 2 includes the set-email call that registration already made.
        QTRY_COMPARE(s->env.requestsTo("POST", "/api/profile/set-email").size(), 2);
        // The resend button is disabled while its call runs and enabled again once it finishes.
        QTRY_VERIFY(button("resendButton")->isEnabled());

        // A wrong code shows the mapped error and keeps the step.
        s->env.reply("POST", "/api/profile/verify-email",
                     json(QJsonObject{{"error", "Invalid verification code"}}), 400);
        // Registering a new reply for the same path takes over from the earlier one; the later
        // success reply below relies on this too.
        type("codeField", QStringLiteral("111111"));
        QVERIFY(click("verifyButton"));
        QTRY_COMPARE(errorText(), QString("Invalid verification code."));
        // A rejected code keeps the account in the pending state.
        QVERIFY(s->auth->pendingEmailVerification());

        s->env.reply("POST", "/api/profile/verify-email", json(userJson("u1", "credentials")));
        // The padded code is trimmed to "123456" before sending, as the last request shows.
        type("codeField", QStringLiteral(" 123456 "));
        QVERIFY(click("verifyButton"));
        QTRY_VERIFY(!s->auth->pendingEmailVerification());
        // Only after the code is verified does the router move to the home screen.
        QCOMPARE(snackbarText(), QString("Registration complete! Welcome!"));
        QCOMPARE(router->location(), kHomePath);
        const auto codes = s->env.requestsTo("POST", "/api/profile/verify-email");
        QCOMPARE(codes.last().jsonBody().value("code").toString(), QString("123456"));
    }

    // "Back" on the verification step goes to the home screen, not to the form.
    void backOnVerificationStepGoesHome()
    {
        QVERIFY(start());
        auto router = buildRouter(*s->auth);
        s->env.reply("POST", "/api/auth/register", authAnswer());
        s->env.reply("POST", "/api/profile/set-email", json(QJsonObject{{"message", "sent"}}));
        openRegistration(QStringLiteral("anna"), QStringLiteral("secret1"),
                         QStringLiteral("secret1"), QStringLiteral("anna@example.com"));
        QVERIFY(click("submitButton"));
        QTRY_VERIFY(shown("verificationPage"));
        QCOMPARE(router->location(), kLoginPath);
        // Back clears the pending flag, and the still-logged-in account is routed home instead of
        // returning to the form.
        QVERIFY(click("verificationBackButton"));
        QVERIFY(!s->auth->pendingEmailVerification());
        QCOMPARE(router->location(), kHomePath);
    }

    // A failed e-mail step leaves a signed-in account without an address on the home screen;
    // a failed registration leaves the pending flag clear.
    void registrationEmailFailures()
    {
        QVERIFY(start());
        auto router = buildRouter(*s->auth);
        // A 409 on registration stops the flow before any set-email request.
        s->env.reply("POST", "/api/auth/register", json(QJsonObject{{"error", "taken"}}), 409);
        openRegistration(QStringLiteral("anna"), QStringLiteral("secret1"),
                         QStringLiteral("secret1"), QStringLiteral("anna@example.com"));
        QVERIFY(click("submitButton"));
        QTRY_VERIFY(!s->auth->isLoading());
        QVERIFY(!s->auth->pendingEmailVerification());
        QVERIFY(!s->auth->isLoggedIn());
        // The server's "taken" message is mapped by the 409 status.
        QCOMPARE(errorText(), QString("This username is already taken. Choose another."));
        QCOMPARE(s->env.requestsTo("POST", "/api/profile/set-email").size(), 0);

        // The form still holds the earlier inputs, so submitting again without retyping repeats
        // the same registration.
        s->env.reply("POST", "/api/auth/register", authAnswer());
        // A failing set-email call does not block the login: the account is routed home with no
        // pending verification.
        s->env.reply("POST", "/api/profile/set-email", json(QJsonObject{{"error", "boom"}}), 500);
        QVERIFY(click("submitButton"));
        QTRY_COMPARE(router->location(), kHomePath);
        QVERIFY(s->auth->isLoggedIn());
        QVERIFY(!s->auth->pendingEmailVerification());
        QVERIFY(!shown("verificationPage"));
    }

    // While a call runs, the actions that would start another one are disabled.
    void busyDisablesControls()
    {
        QVERIFY(start());
        QVERIFY(click("passwordButton"));
        // The recovery panel is opened so that resetButton is visible and can be checked while
        // busy.
        QVERIFY(click("forgotButton"));
        QVERIFY(!shown("busyIndicator"));
        // The 400 ms delay keeps the login call in flight during the checks below.
        s->env.server.on("POST", "/api/auth/login",
                         delayed(401, json(QJsonObject{{"error", "no"}}), 400ms));
        type("usernameField", QStringLiteral("anna"));
        type("passwordField", QStringLiteral("secret1"));
        QVERIFY(click("submitButton"));
        // Loading becomes true synchronously on the click, before the delayed reply arrives.
        QVERIFY(s->auth->isLoading());
        // QVERIFY2 names the failing button in the report.
        for (const char *name : {"startButton", "passwordButton", "submitButton", "resetButton"})
            QVERIFY2(!button(name)->isEnabled(), name);
        QVERIFY(button("submitButton")->isBusy());
        // resetButton shows the busy state even though the running call is the sign-in, so all
        // actions share one loading state.
        QVERIFY(button("resetButton")->isBusy());
        QVERIFY(shown("busyIndicator"));
        // A second submit (Return in a field) starts nothing.
        QTest::keyClick(input("passwordField")->lineEdit(), Qt::Key_Return);

        // After the delayed 401 is handled, every control is enabled again and the indicator
        // hides.
        QTRY_VERIFY(!s->auth->isLoading());
        for (const char *name : {"startButton", "passwordButton", "submitButton", "resetButton"})
            QVERIFY2(button(name)->isEnabled(), name);
        QVERIFY(!shown("busyIndicator"));
        // Exactly one login request proves that the Return key during loading started nothing.
        QCOMPARE(s->env.requestsTo("POST", "/api/auth/login").size(), 1);
    }

    void verifyIsBusyWhileTheCodeIsChecked()
    {
        QVERIFY(start());
        s->env.reply("POST", "/api/auth/register", authAnswer());
        s->env.reply("POST", "/api/profile/set-email", json(QJsonObject{{"message", "sent"}}));
        openRegistration(QStringLiteral("anna"), QStringLiteral("secret1"),
                         QStringLiteral("secret1"), QStringLiteral("anna@example.com"));
        QVERIFY(click("submitButton"));
        QTRY_VERIFY(shown("verificationPage"));
        // The delay keeps verification running while the button states are read.
        s->env.server.on("POST", "/api/profile/verify-email",
                         delayed(200, json(userJson("u1", "credentials")), 400ms));
        type("codeField", QStringLiteral("123456"));
        QVERIFY(click("verifyButton"));
        QVERIFY(button("verifyButton")->isBusy());
        // Resend is disabled while the code is being checked.
        QVERIFY(!button("resendButton")->isEnabled());
        QTRY_VERIFY(!s->auth->pendingEmailVerification());
        QVERIFY(!button("verifyButton")->isBusy());
        QVERIFY(button("resendButton")->isEnabled());
    }

    void anonymousStart()
    {
        QVERIFY(start());
        auto router = buildRouter(*s->auth);
        s->env.reply("POST", "/api/auth/anonymous",
                     json(QJsonObject{{"token", "tok-2"}, {"user", userJson("u2", "anonymous")}}));
        // The anonymous start logs in with the anonymous user, and the router opens home.
        QVERIFY(click("startButton"));
        QTRY_COMPARE(router->location(), kHomePath);
        QVERIFY(s->auth->isAnonymous());
    }

    void linksOpenTheProductPages()
    {
        QVERIFY(start());
        const QString host = s->env.server.hostSetting();
        QVERIFY(click("privacyLink"));
        QVERIFY(click("termsLink"));
        // Links use https, the fake server's host and a trailing slash, and they are opened in
        // click order.
        QCOMPARE(links.opened, (QList<QUrl>{QUrl("https://" + host + "/privacy/"),
                                            QUrl("https://" + host + "/terms/")}));
    }

    // Texts follow the language in effect, also when it changes while the screen is open.
    void followsTheLanguage()
    {
        QVERIFY(start(true));
        QCOMPARE(button("startButton")->text(), u"Начать без регистрации"_qs);
        QCOMPARE(button("passwordButton")->text(), u"Войти с паролем"_qs);
        QCOMPARE(button("registerLink")->text(), u"Нет аккаунта? Зарегистрироваться"_qs);
        // The note is a two-line text joined by a newline.
        QCOMPARE(find<QLabel>("note")->text(),
                 u"Без регистрации — данные хранятся на устройстве.\nСоздайте аккаунт для "
                 u"синхронизации между устройствами."_qs);
        QVERIFY(click("registerLink"));
        QCOMPARE(input("usernameField")->lineEdit()->placeholderText(), u"например: alex_smith"_qs);
        // The e-mail field's accessible name is localized too.
        QCOMPARE(input("emailField")->accessibleName(), u"Почта"_qs);
        // Switching the locale while registration is open retranslates in place, and the mode is
        // kept.
        setRussian(false);
        QCOMPARE(button("submitButton")->text(), QString("Register"));
        QCOMPARE(find<QLabel>("note")->text(),
                 QString("Without registration — data is stored on device.\nCreate an account "
                         "to sync between devices."));
    }

    void columnWidth_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("column");
        // Below 600 the column is the window width minus 64 (500 gives 436, 599 gives 535); from
        // 600 on it is fixed at 340.
        QTest::newRow("narrow") << 500 << 436;
        QTest::newRow("599") << 599 << 535;
        QTest::newRow("600") << 600 << 340;
        QTest::newRow("wide") << 1200 << 340;
    }
    void columnWidth()
    {
        QFETCH(int, window);
        QFETCH(int, column);
        QVERIFY(start(false, window, 800));
        QCOMPARE(find<QWidget>("mainPage")->width(), column);
        QCOMPARE(button("startButton")->width(), column);
        // Button height and logo size do not depend on the window width.
        QCOMPARE(button("startButton")->height(), 52);
        QCOMPARE(find<QWidget>("logo")->size(), QSize(100, 100));
    }

    // A page taller than the window scrolls; nothing on it is squeezed.
    void tallPageScrolls()
    {
        // A short Russian window with the registration form open makes the page taller than the
        // viewport.
        QVERIFY(start(true, 1200, 480));
        QVERIFY(click("registerLink"));
        type("emailField", QStringLiteral("anna@example.com"));
        auto *scroll = screen->findChild<QScrollArea *>();
        // The layout settles after events are processed, so the scroll range is polled.
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        AppButton *back = button("registerBackButton");
        AppButton *submit = button("submitButton");
        // The back button keeps its style height instead of being squeezed by the short window.
        QCOMPARE(back->height(), back->style().height);
        // The top of the back button lies at or below the bottom of submit, so the two do not
        // overlap.
        QVERIFY(back->mapTo(screen.get(), QPoint(0, 0)).y() >=
                submit->mapTo(screen.get(), QPoint(0, submit->height())).y());
        auto *note = find<QLabel>("note");
        // The note gets at least the height it needs for its width, so no wrapped line is clipped.
        QVERIFY(note->height() >= note->heightForWidth(note->width()));
    }

    // Opening the recovery panel together with the form re-flows the page: "Back" keeps its
    // height and its gap under "Sign In", and the panel starts below it, however short the
    // window is.
    void recoveryPanelKeepsTheButtonsApart_data()
    {
        QTest::addColumn<bool>("russian");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("500, tall") << false << 500 << 900;
        QTest::newRow("500, short") << false << 500 << 560;
        QTest::newRow("360, Russian") << true << 360 << 900;
    }
    void recoveryPanelKeepsTheButtonsApart()
    {
        QFETCH(bool, russian);
        QFETCH(int, width);
        QFETCH(int, height);
        QVERIFY(start(russian, width, height));
        QVERIFY(click("passwordButton"));
        QVERIFY(click("forgotButton"));
        // A short wait lets the re-flow after opening the panel finish before positions are
        // measured.
        QTest::qWait(20);
        // Both helpers measure in screen coordinates, so widgets in different parents can be
        // compared.
        const auto top = [&](QWidget *w) { return w->mapTo(screen.get(), QPoint(0, 0)).y(); };
        const auto bottom = [&](QWidget *w) { return top(w) + w->height(); };
        AppButton *back = button("forgotButton");
        AppButton *submit = button("submitButton");
        QCOMPARE(back->text(), russian ? u"Назад"_qs : QString("Back"));
        QCOMPARE(back->height(), back->style().height);
        // The gap is exactly 4 pixels between the bottom of Sign In and the top of Back.
        QCOMPARE(top(back), bottom(submit) + 4);
        QVERIFY(top(find<QWidget>("recoveryPanel")) >= bottom(back));
        AppButton *reset = button("resetButton");
        QCOMPARE(reset->height(), reset->style().height);
        // The reset button starts at or below the bottom of the recovery login field.
        QVERIFY(top(reset) >= bottom(input("forgotUsernameField")));
    }

    // At the narrowest window the Russian link texts are too long for one row: they wrap
    // instead of being cut.
    void legalLinksAreShownWhole_data()
    {
        QTest::addColumn<bool>("russian");
        QTest::addColumn<int>("width");
        QTest::newRow("Russian, 360") << true << 360;
        QTest::newRow("English, 360") << false << 360;
        QTest::newRow("Russian, 500") << true << 500;
    }
    void legalLinksAreShownWhole()
    {
        QFETCH(bool, russian);
        QFETCH(int, width);
        QVERIFY(start(russian, width, 900));
        QTest::qWait(20);
        AppButton *privacy = button("privacyLink");
        AppButton *terms = button("termsLink");
        auto *page = find<QWidget>("mainPage");
        for (AppButton *link : {privacy, terms}) {
            // A width at least equal to the size hint means the link text is not cut.
            QVERIFY2(link->width() >= link->sizeHint().width(), qPrintable(link->text()));
            const QRect onPage(link->mapTo(page, QPoint(0, 0)), link->size());
            QVERIFY2(page->rect().contains(onPage), qPrintable(link->text()));
        }
        // The two links must not overlap, whether they share a row or wrap onto two.
        QVERIFY(!QRect(privacy->mapTo(page, QPoint(0, 0)), privacy->size())
                     .intersects(QRect(terms->mapTo(page, QPoint(0, 0)), terms->size())));
        // Nothing under the links is covered by them.
        auto *note = find<QLabel>("note");
        QVERIFY(privacy->mapTo(page, QPoint(0, 0)).y() >=
                note->mapTo(page, QPoint(0, note->height())).y());
    }

    // An error that appears below the edge of a short window is scrolled into view.
    void newErrorIsScrolledIntoView()
    {
        QVERIFY(start(false, 500, 480));
        // Mismatched passwords give a local error with no request.
        openRegistration(QStringLiteral("anna"), QStringLiteral("123"), QStringLiteral("1234"));
        QVERIFY(click("submitButton"));
        QCOMPARE(errorText(), QString("Passwords don't match"));
        auto *scroll = screen->findChild<QScrollArea *>();
        auto *line = find<QLabel>("errorLine");
        // The error line's rectangle is measured in viewport coordinates, so it is in view only if
        // it fits wholly inside the viewport rectangle.
        const auto inView = [&] {
            const QRect r(line->mapTo(scroll->viewport(), QPoint(0, 0)), line->size());
            return scroll->viewport()->rect().contains(r);
        };
        // The scroll happens after the error appears, so visibility is polled.
        QTRY_VERIFY(inView());
        // A scroll value above 0 shows the page actually moved to reveal the line.
        QVERIFY(scroll->verticalScrollBar()->value() > 0);
    }

    // Every control can be found by name (tests, assistive technology).
    void everyControlHasAnAccessibleName()
    {
        QVERIFY(start());
        // The clicks visit each mode and end in registration; the first two loops check every
        // button and line edit whether visible or not.
        QVERIFY(click("registerLink"));
        QVERIFY(click("passwordButton"));
        QVERIFY(click("forgotButton"));
        QVERIFY(click("registerLink"));
        const auto buttons = screen->findChildren<QAbstractButton *>();
        // A floor of 12 buttons keeps the loops from passing on an empty lookup.
        QVERIFY(buttons.size() >= 12);
        for (QAbstractButton *b : buttons)
            QVERIFY2(!b->accessibleName().isEmpty(), qPrintable(b->objectName()));
        for (QLineEdit *edit : screen->findChildren<QLineEdit *>())
            QVERIFY2(!edit->accessibleName().isEmpty(), qPrintable(edit->objectName()));
        // Whatever else the keys reach, the scrolling page included.
        for (QWidget *w : screen->findChildren<QWidget *>()) {
            // The flag test is true for any focus policy that includes Tab focus, StrongFocus
            // among them.
            if (w->isVisible() && (w->focusPolicy() & Qt::TabFocus))
                QVERIFY2(!w->accessibleName().isEmpty(), w->metaObject()->className());
        }
    }

    // KARVO_SCREENSHOT_DIR: every step of the screen (recovery panel opened at once with the
    // form, sign-in form, at rest, registration with an error, verification step) in both
    // themes and languages, at the narrowest width, a compact one and a wide one.
    void screenshots()
    {
        // When the directory is empty, the test is skipped.
        const QString dir = screenshotDir();
        if (dir.isEmpty())
            QSKIP("KARVO_SCREENSHOT_DIR is not set");
        for (bool dark : {false, true}) {
            for (bool russian : {false, true}) {
                for (int width : {360, 420, 500, 800, 1200, 1280}) {
                    // Windows 1200 wide are 800 tall; all other widths are 900.
                    QVERIFY(start(russian, width, width == 1200 ? 800 : 900));
                    theme->setDark(dark);
                    // Names take the form <dir>/login_<theme>_<language>_<width> plus a step
                    // suffix; for example, light, English and 360 give
                    // "login_light_en_360_recovery.png".
                    const QString base =
                        QStringLiteral("%1/login_%2_%3_%4")
                            .arg(dir, dark ? "dark" : "light", russian ? "ru" : "en")
                            .arg(width);
                    const auto save = [&](const char *step) {
                        // A short wait lets the page repaint before it is grabbed.
                        QTest::qWait(20);
                        return screen->grab().save(base + QLatin1String(step) + ".png");
                    };
                    // The recovery panel opened at once with the form; then the sign-in
                    // form alone and the page at rest.
                    QVERIFY(click("passwordButton"));
                    QVERIFY(click("forgotButton"));
                    QVERIFY(save("_recovery"));
                    // The second forgotButton press is the "Back" control, so it closes the panel
                    // and leaves the sign-in form.
                    QVERIFY(click("forgotButton"));
                    QVERIFY(save("_signin"));
                    QVERIFY(click("passwordButton"));
                    QVERIFY(save(""));
                    // The form is opened again so the following registration starts from the
                    // visible form.
                    QVERIFY(click("passwordButton"));

                    openRegistration(QStringLiteral("anna"), QStringLiteral("123"),
                                     QStringLiteral("1234"));
                    QVERIFY(click("submitButton"));
                    // The window is enlarged to 1000 in height to capture the whole registration
                    // page with its error.
                    screen->resize(width, 1000);
                    QVERIFY(save("_register"));

                    // The verification step, after a wrong code.
                    s->env.reply("POST", "/api/auth/register", authAnswer());
                    s->env.reply("POST", "/api/profile/set-email", "{}");
                    s->env.reply("POST", "/api/profile/verify-email",
                                 json(QJsonObject{{"error", "Invalid code"}}), 400);
                    // The confirm field is already shown, so the helper only retypes the inputs
                    // before the new submit.
                    openRegistration(QStringLiteral("anna"), QStringLiteral("secret1"),
                                     QStringLiteral("secret1"), QStringLiteral("anna@example.com"));
                    QVERIFY(click("submitButton"));
                    QTRY_VERIFY(shown("verificationPage"));
                    // The server rejects any code with 400 here, so the five-digit code only
                    // triggers the error shown on the step.
                    type("codeField", QStringLiteral("12345"));
                    QVERIFY(click("verifyButton"));
                    QTRY_VERIFY(!s->auth->isLoading());
                    QVERIFY(save("_verify"));
                    // Cleanup is called by hand because start() runs again in the next iteration
                    // and the recorded links would otherwise pile up.
                    cleanup();
                }
            }
        }
    }
};

// The moc include below is needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestLoginScreen)
#include "test_login_screen.moc"
