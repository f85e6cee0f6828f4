// The profile section against the reference server, in-process over TLS: an anonymous
// account set up with a login, an e-mail linked and confirmed with the code from the
// server's outbox, the password changed and mailed, the chat bot linked with the server's
// admin command and unlinked, and the deletion scheduled and cancelled.
#include "view_env.h"

#include "theme/theme.h"

#include "admin_cli.h"
#include "components/ui/adaptive_modal.h"
#include "components/ui/app_button.h"
#include "components/ui/icon.h"
#include "components/ui/rounded_input.h"
#include "components/ui/snackbar.h"
#include "karvo_server.h"
#include "mailer.h"
#include "screens/profile/profile_screen.h"
#include "server_fixture.h"

#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QUrlQuery>

using namespace karvo;
using namespace karvo::test;

// Runs three end-to-end flows of ProfileScreen against a real server started in-process. Each slot
// calls start() to bring up the server fixture and a ShellEnv that trusts only that server's
// certificate. It then signs in or registers through s->auth and calls showScreen() to build the
// screen in a window. The helpers find children by object name, click only visible buttons, set
// text on RoundedInput fields, read the current Snackbar, press AdaptiveModal buttons by their
// label, and read verification codes from the server's outbox file. cleanup() runs after every
// slot and tears everything down, so each slot starts against a new server.
class TestProfileFlows : public QObject {
    Q_OBJECT

    Theme theme;
    // Owns the server and its data directory. It is created first in start() and destroyed last in
    // cleanup(), after the client that talks to it.
    std::unique_ptr<server::test::ServerFixture> fixture;
    // Holds the server certificate as PEM. It must outlive s, because the client's env keeps only
    // the file's name and not its contents.
    std::unique_ptr<QTemporaryFile> caFile;
    std::unique_ptr<ShellEnv> s;
    std::unique_ptr<QWidget> window;
    // A QPointer because the window owns the screen as its child. The pointer becomes null once
    // the window deletes it.
    QPointer<ProfileScreen> screen;

    // Both the admin command and the outbox path are resolved against this directory.
    QString serverDataDir() const { return fixture->dataDir() + QStringLiteral("/data"); }

    // Returns false if the temporary file cannot be opened. Otherwise it returns the result of
    // s->start against localhost on the fixture's port. It must run before showScreen(), which
    // reads s->context().
    bool start()
    {
        fixture = std::make_unique<server::test::ServerFixture>();
        // The client trusts the server's own certificate, nothing else.
        caFile = std::make_unique<QTemporaryFile>();
        if (!caFile->open())
            return false;
        caFile->write(fixture->server().certificate().toPem());
        // Flushes so that the certificate bytes are on disk before the client opens the file by
        // name.
        caFile->flush();
        s = std::make_unique<ShellEnv>();
        // Set before s->start so that the connection made there already uses this certificate.
        s->env.caFile = caFile->fileName();
        return s->start(QStringLiteral("localhost:%1").arg(fixture->server().port()));
    }

    void showScreen()
    {
        window = std::make_unique<QWidget>();
        // The screen is a plain child with no layout. The window is sized first, and the screen is
        // then resized to match it by hand.
        window->resize(600, 1100);
        ViewEnv env{s->context(), theme, s->tray, &s->links, QStringLiteral("karvo.example")};
        screen = new ProfileScreen(env, window.get());
        screen->resize(window->size());
        window->show();
        // A failing QVERIFY inside this helper returns only from showScreen(). The calling slot
        // goes on running.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // Searches the whole widget tree by object name and returns null when no child has that name.
    template <typename T> T *find(const char *name) const
    {
        return window->findChild<T *>(QString::fromLatin1(name));
    }
    bool shown(const char *name) const
    {
        // Returns false for a missing widget. isVisible() is also false while any ancestor is
        // hidden.
        auto *w = find<QWidget>(name);
        return w && w->isVisible();
    }
    bool click(const char *name) { return clickVisible(find<QAbstractButton>(name)); }
    // Uses setText directly, so no key events reach the field.
    void type(const char *name, const QString &text) { find<RoundedInput>(name)->setText(text); }
    QString snackbar() const
    {
        // Returns an empty string when no snackbar is showing, so comparisons against an expected
        // message fail instead of crashing.
        Snackbar *bar = Snackbar::current(window.get());
        return bar ? bar->message() : QString();
    }
    // Presses the button of the open dialog that reads text.
    bool answerDialog(const QString &text)
    {
        // Takes the first AdaptiveModal in the window and needs an exact match on the button text.
        // It returns false when there is no dialog or no button with that text.
        auto *modal = window->findChild<AdaptiveModal *>();
        if (!modal)
            return false;
        for (AppButton *b : modal->findChildren<AppButton *>()) {
            if (b->text() == text)
                return clickVisible(b);
        }
        return false;
    }
    // The last 6-digit code in the server's outbox file.
    QString lastMailedCode() const
    {
        const QString outbox =
            server::Mailer::readOutbox(server::KarvoServer::outboxPath(serverDataDir()));
        QString code;
        // Word boundaries keep the pattern from matching inside longer digit runs. The loop keeps
        // the last match, so an outbox holding 123456 and then 654321 yields 654321.
        QRegularExpressionMatchIterator it =
            QRegularExpression(QStringLiteral("\\b(\\d{6})\\b")).globalMatch(outbox);
        while (it.hasNext())
            code = it.next().captured(1);
        return code;
    }

private Q_SLOTS:
    // Tears down in reverse order of creation. The window goes first, taking the screen with it,
    // before the ShellEnv the screen uses. The client goes before the certificate file and the
    // server.
    void cleanup()
    {
        window.reset();
        s.reset();
        caFile.reset();
        fixture.reset();
    }

    // Walks one anonymous account all the way to a registered account with a confirmed address and
    // a changed password.
    void anonymousAccountBecomesRegisteredWithEmailAndPassword()
    {
        QVERIFY(start());
        run(s->auth->signInAnonymous());
        QVERIFY(s->auth->isAnonymous());
        showScreen();
        QCOMPARE(find<QLabel>("kindLabel")->text(), QStringLiteral("Without registration"));

        // A login taken by someone else maps to its message.
        fixture->registerUser(QStringLiteral("taken_name"));
        // The fixture registered taken_name above, so the server refuses this login.
        type("usernameInput", QStringLiteral("taken_name"));
        type("passwordInput", QStringLiteral("secret1"));
        type("confirmInput", QStringLiteral("secret1"));
        QVERIFY(click("createButton"));
        QTRY_VERIFY(shown("createError"));
        QCOMPARE(find<QLabel>("createError")->text(),
                 QStringLiteral("This username is already taken. Choose another."));

        type("usernameInput", QStringLiteral("anna_k"));
        QVERIFY(click("createButton"));
        // The kind label changes only after the server accepts the credentials, so the test polls
        // with QTRY.
        QTRY_COMPARE(find<QLabel>("kindLabel")->text(), QStringLiteral("Registered"));
        QCOMPARE(snackbar(),
                 QStringLiteral("Account created! You can now sign in from other devices."));
        // After success the form clears its inputs and hides the create part.
        QVERIFY(find<RoundedInput>("usernameInput")->text().isEmpty());
        QVERIFY(shown("usernameField"));
        QVERIFY(shown("changePasswordButton"));
        QVERIFY(!shown("createPart"));
        // The server's made-up address is no address.
        QVERIFY(!screen->hasRealEmail());
        QVERIFY(shown("emailHint"));

        // Link an address: the code comes from the outbox; a wrong code is refused first.
        type("emailInput", QStringLiteral("bad-address"));
        // The malformed address is refused and the step stays idle, so no code is expected in the
        // outbox yet.
        QVERIFY(click("sendCodeButton"));
        QTRY_COMPARE(screen->emailError(), std::optional<QString>("Invalid email format."));
        QCOMPARE(screen->emailStep(), ProfileScreen::EmailStep::idle);
        type("emailInput", QStringLiteral("anna@example.com"));
        QVERIFY(click("sendCodeButton"));
        QTRY_COMPARE(screen->emailStep(), ProfileScreen::EmailStep::codeSent);
        QVERIFY(!screen->emailError());
        const QString code = lastMailedCode();
        QVERIFY(!code.isEmpty());
        // Types a code that is certain to differ from the real one: 111111 if the mailed code is
        // 000000, and 000000 otherwise.
        type("codeInput",
             code == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000"));
        QVERIFY(click("verifyButton"));
        QTRY_COMPARE(screen->emailError(), std::optional<QString>("Invalid verification code."));
        QVERIFY(shown("emailError"));
        type("codeInput", code);
        QVERIFY(click("verifyButton"));
        // The right code returns the step to idle and shows the address as a field.
        QTRY_COMPARE(screen->emailStep(), ProfileScreen::EmailStep::idle);
        QCOMPARE(snackbar(), QStringLiteral("Email confirmed!"));
        QVERIFY(screen->hasRealEmail());
        QVERIFY(shown("emailField"));
        QCOMPARE(find<ProfileField>("emailField")->value(), QStringLiteral("anna@example.com"));
        QVERIFY(find<RoundedInput>("emailInput")->text().isEmpty());

        // Change the password: a wrong current one first.
        QVERIFY(click("changePasswordButton"));
        type("currentPasswordInput", QStringLiteral("wrong1"));
        type("newPasswordInput", QStringLiteral("secret2"));
        type("confirmNewPasswordInput", QStringLiteral("secret2"));
        QVERIFY(click("savePasswordButton"));
        QTRY_COMPARE(screen->passwordError(), std::optional<QString>("Wrong current password."));
        // The first attempt used wrong1. The account's real password is secret1, set when the
        // account was created.
        type("currentPasswordInput", QStringLiteral("secret1"));
        QVERIFY(click("savePasswordButton"));
        QTRY_VERIFY(!screen->passwordPanelOpen());
        QCOMPARE(snackbar(), QStringLiteral("Password changed successfully!"));
        // Logs in directly against the server with the new password. This proves the change was
        // stored on the server and not only shown on the screen.
        QCOMPARE(fixture
                     ->call("POST", "/api/auth/login", {},
                            QJsonObject{{"username", "anna_k"}, {"password", "secret2"}})
                     .status,
                 200);

        // Mail a new password, after the question.
        const qsizetype mailsBefore = fixture->server().mailer().sent().size();
        // The count taken just before lets the check below require exactly one new mail.
        QVERIFY(click("sendPasswordButton"));
        QTRY_VERIFY(window->findChild<AdaptiveModal *>());
        QVERIFY(answerDialog(QStringLiteral("Send")));
        QTRY_COMPARE(snackbar(), QStringLiteral("New password sent to your email!"));
        QCOMPARE(fixture->server().mailer().sent().size(), mailsBefore + 1);
        // The new mail goes to the address confirmed earlier in this slot.
        QCOMPARE(fixture->server().mailer().sent().last().to, QStringLiteral("anna@example.com"));
    }

    // Links the chat bot through the admin command, which stands in for the bot, and then unlinks
    // it through the dialog.
    void telegramLinkedWithTheAdminCommandThenUnlinked()
    {
        QVERIFY(start());
        run(s->auth->registerWithCredentials(QStringLiteral("tg_user"), QStringLiteral("secret1")));
        QVERIFY(s->auth->isCredentialed());
        showScreen();
        QVERIFY(shown("telegramUnlinked"));
        QVERIFY(click("connectTelegramButton"));
        QTRY_VERIFY(screen->awaitingTelegram());
        QCOMPARE(s->links.opened.size(), 1);
        // Reads the token from the start query parameter of the single opened link, fully decoded.
        const QString token = QUrlQuery(s->links.opened.first())
                                  .queryItemValue(QStringLiteral("start"), QUrl::FullyDecoded);
        QVERIFY(!token.isEmpty());

        // The bot hands the token to the server; the next poll sees the link.
        QCOMPARE(server::runAdminCommand({QStringLiteral("link-telegram"), token,
                                          QStringLiteral("4242"), QStringLiteral("anna_tg")},
                                         serverDataDir()),
                 0);
        // Waits until exactly one 3000 ms pause is armed on the fake clock. Advancing the clock by
        // 3 s then fires the poll that sees the link.
        QTRY_COMPARE(s->env.clock.singleShotDelays().count(3000), 1);
        s->env.clock.advance(std::chrono::seconds(3));
        QTRY_VERIFY(shown("telegramLinked"));
        QVERIFY(!screen->awaitingTelegram());
        QCOMPARE(find<QLabel>("telegramName")->text(), QStringLiteral("@anna_tg"));
        QVERIFY(!shown("telegramUnlinked"));

        // Unlink, after the question.
        QVERIFY(click("telegramUnlink"));
        QTRY_VERIFY(window->findChild<AdaptiveModal *>());
        QVERIFY(answerDialog(QStringLiteral("Unlink")));
        QTRY_VERIFY(shown("telegramUnlinked"));
        // After unlinking, the current user no longer carries a chat id.
        QVERIFY(!s->auth->currentUser()->telegramChatId);
    }

    // Schedules the account's deletion through the dialog and cancels it again. The account stays
    // logged in throughout.
    void deletionScheduledAndCancelled()
    {
        QVERIFY(start());
        run(s->auth->registerWithCredentials(QStringLiteral("leaving"), QStringLiteral("secret1")));
        showScreen();
        QVERIFY(click("deleteAccountButton"));
        QTRY_VERIFY(window->findChild<AdaptiveModal *>());
        QVERIFY(answerDialog(QStringLiteral("Delete account")));
        QTRY_VERIFY(shown("deletionBox"));
        QCOMPARE(snackbar(), QStringLiteral("Account deletion scheduled"));
        QVERIFY(s->auth->isLoggedIn());
        QVERIFY(!shown("deleteAccountButton"));
        // Dereferenced without a check, because a scheduled deletion is expected to carry its
        // date.
        const QDateTime at = *s->auth->currentUser()->deleteScheduledAt;
        QCOMPARE(find<QLabel>("deletionLine")->text(),
                 QString(QStringLiteral("Account will be deleted on ") +
                         ProfileScreen::_formatDate(at)));

        QVERIFY(click("cancelDeletionButton"));
        QTRY_VERIFY(!shown("deletionBox"));
        QVERIFY(shown("deleteAccountButton"));
        // After cancelling, the user's deletedAt is empty again.
        QVERIFY(!s->auth->currentUser()->deletedAt);
    }
};

// Builds a main() that creates the application and runs every private slot of the class.
QTEST_MAIN(TestProfileFlows)
#include "test_profile_flows.moc"
