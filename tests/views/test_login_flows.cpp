// The root view and the login screen against the reference server, in-process over TLS.
#include "view_env.h"

#include "shell/karvo_app.h"
#include "components/ui/app_button.h"
#include "components/ui/rounded_input.h"
#include "components/ui/snackbar.h"
#include "karvo_server.h"
#include "mailer.h"
#include "screens/auth/login_screen.h"

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QRegularExpression>
#include <QTest>

using namespace karvo;
using namespace karvo::test;

class TestLoginFlows : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> serverDir;
    std::unique_ptr<server::KarvoServer> referenceServer;
    std::unique_ptr<ShellEnv> s;
    std::unique_ptr<QMainWindow> window;
    KarvoApp *app = nullptr;

    bool start()
    {
        serverDir = std::make_unique<QTemporaryDir>();
        server::ServerOptions options;
        options.dataDir = serverDir->path();
        // Port 0 lets the system pick a free port, which is read back through port() below.
        options.port = 0;
        // Signed by the tests' CA, which the client trusts.
        const QString tls = qEnvironmentVariable("KARVO_TEST_DATA") + QStringLiteral("/tls/");
        options.certFile = tls + QStringLiteral("server.pem");
        options.keyFile = tls + QStringLiteral("server.key");
        options.logRequests = false;
        referenceServer = std::make_unique<server::KarvoServer>(options);
        referenceServer->start();

        // The client is pointed at the port the reference server actually bound.
        const QString host = QStringLiteral("localhost:%1").arg(referenceServer->port());
        s = std::make_unique<ShellEnv>();
        if (!s->start(host))
            return false;
        s->theme->setThemeMode(ThemePreference::light);
        // English is fixed so the server's errors compare against the English messages.
        s->locale->setLocale(QStringLiteral("en"));

        window = std::make_unique<QMainWindow>();
        window->resize(500, 900);
        app = showKarvoApp(window.get(), s->context(), ShellServices{s->tray, &s->links, host});
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    // Null once the current page is no longer the login screen, which makes every find() return
    // null too.
    LoginScreen *login() const { return qobject_cast<LoginScreen *>(app->currentPage()); }
    template <typename T> T *find(const char *name) const
    {
        // Looks a child up by object name on the login screen only; a page other than the login
        // screen yields null.
        return login() ? login()->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    }
    // Passes the login screen's AppButton of that name, or null, to clickVisible and returns its
    // result.
    bool click(const char *name) { return clickVisible(find<AppButton>(name)); }
    void type(const char *name, const QString &text)
    {
        // The field is cleared first, so the typed text replaces what an earlier step left in it.
        QLineEdit *edit = find<RoundedInput>(name)->lineEdit();
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    QString errorLine() const
    {
        auto *line = find<QLabel>("errorLine");
        // Returns an empty string while the line is hidden, so a leftover message counts as none.
        return line && line->isVisible() ? line->text() : QString();
    }

private Q_SLOTS:
    void cleanup()
    {
        window.reset();
        app = nullptr;
        s.reset();
        referenceServer.reset();
        serverDir.reset();
    }

    // A new user starts anonymously and lands on "/"; after signing out the login screen is
    // back, fresh.
    void anonymousStartAndSignOut()
    {
        QVERIFY(start());
        QVERIFY(login());
        QVERIFY(click("startButton"));
        QTRY_COMPARE(app->router().location(), kHomePath);
        QVERIFY(!login());
        QVERIFY(s->auth->isAnonymous());

        run(s->auth->signOut());
        QCOMPARE(app->router().location(), kLoginPath);
        QVERIFY(login());
        // The new login screen opens with the credentials form closed, as on first start.
        QVERIFY(!find<QWidget>("credentialsForm")->isVisible());
    }

    // Registration with an e-mail address: the code mailed by the server completes it on
    // the verification step, and the user lands on "/". The server's own error texts map to
    // the screen's messages.
    void registrationSignInAndErrors()
    {
        QVERIFY(start());
        QVERIFY(click("registerLink"));
        type("usernameField", QStringLiteral("anna"));
        type("passwordField", QStringLiteral("secret1"));
        type("confirmField", QStringLiteral("secret1"));
        type("emailField", QStringLiteral("anna@example.com"));
        QVERIFY(click("submitButton"));
        QTRY_VERIFY(find<QWidget>("verificationPage") &&
                    find<QWidget>("verificationPage")->isVisible());
        // The verification step stays on "/login" until the code is accepted.
        QCOMPARE(app->router().location(), kLoginPath);

        const QList<server::Mail> &mails = referenceServer->mailer().sent();
        QCOMPARE(mails.size(), 1);
        QCOMPARE(mails[0].to, QString("anna@example.com"));
        const QString code =
            QRegularExpression(QStringLiteral("\\b(\\d{6})\\b")).match(mails[0].body).captured(1);
        QVERIFY(!code.isEmpty());

        // The wrong code is always different from the mailed one, even when the mailed code is all
        // zeros.
        type("codeField", QStringLiteral("000000") == code ? QStringLiteral("111111")
                                                           : QStringLiteral("000000"));
        QVERIFY(click("verifyButton"));
        QTRY_COMPARE(find<QLabel>("verificationErrorLine")->text(),
                     QString("Invalid verification code."));

        type("codeField", code);
        QVERIFY(click("verifyButton"));
        QTRY_COMPARE(app->router().location(), kHomePath);
        Snackbar *bar = Snackbar::current(window.get());
        QVERIFY(bar);
        QCOMPARE(bar->message(), QString("Registration complete! Welcome!"));

        // The same name again is taken; a wrong password is refused; the right one signs in.
        run(s->auth->signOut());
        QVERIFY(click("registerLink"));
        type("usernameField", QStringLiteral("anna"));
        type("passwordField", QStringLiteral("secret2"));
        type("confirmField", QStringLiteral("secret2"));
        QVERIFY(click("submitButton"));
        QTRY_COMPARE(errorLine(), QString("This username is already taken. Choose another."));

        // The password form is opened for signing in, and the name and the wrong password are
        // typed again.
        QVERIFY(click("passwordButton"));
        type("usernameField", QStringLiteral("anna"));
        type("passwordField", QStringLiteral("secret2"));
        QVERIFY(click("submitButton"));
        QTRY_COMPARE(errorLine(), QString("Wrong username or password."));

        type("passwordField", QStringLiteral("secret1"));
        QVERIFY(click("submitButton"));
        QTRY_COMPARE(app->router().location(), kHomePath);
        // The account is now credentialed, not anonymous.
        QVERIFY(s->auth->isCredentialed());
    }
};

QTEST_MAIN(TestLoginFlows)
#include "test_login_flows.moc"
