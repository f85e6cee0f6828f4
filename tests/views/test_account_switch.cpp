// Changes of account in the whole app (the composition root with its window) against the
// reference server, in-process over TLS: what one account held never shows to the next, and a
// session the server ends brings the login screen back with the reason.
#include "view_env.h"

#include "shell/karvo_app.h"
#include "app_root.h"
#include "components/ui/app_button.h"
#include "providers/category_provider.h"
#include "providers/fire_and_forget.h"
#include "providers/note_provider.h"
#include "providers/settings_provider.h"
#include "screens/auth/login_screen.h"
#include "server_fixture.h"
#include "services/store/frame_codec.h"

#include <QDate>
#include <QLabel>
#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QtEndian>
#include <QTemporaryFile>

using namespace karvo;
using namespace karvo::test;

class TestAccountSwitch : public QObject {
    Q_OBJECT

    std::unique_ptr<server::test::ServerFixture> fixture;
    std::unique_ptr<QTemporaryFile> caFile;
    std::unique_ptr<QTemporaryDir> dataDir;
    std::unique_ptr<QMainWindow> window;
    std::unique_ptr<AppRoot> root;

    bool start()
    {
        fixture = std::make_unique<server::test::ServerFixture>();
        caFile = std::make_unique<QTemporaryFile>();
        if (!caFile->open())
            return false;
        caFile->write(fixture->server().certificate().toPem());
        caFile->flush();
        dataDir = std::make_unique<QTemporaryDir>();
        window = std::make_unique<QMainWindow>();
        window->resize(1280, 900);
        PlatformServices platform;
        platform.window = window.get();
        StartupOptions options;
        options.dataDir = dataDir->path();
        options.settings = settingsFor(QStringLiteral("localhost:%1").arg(fixture->server().port()),
                                       caFile->fileName());
        root = std::make_unique<AppRoot>(platform, options);
        if (!run(root->main()).isEmpty())
            return false;
        window->show();
        return QTest::qWaitForWindowExposed(window.get()) &&
               QTest::qWaitFor([this] { return root->isStartUpFinished(); }, 10000);
    }

    AppContext app() const { return root->context(); }
    LoginScreen *login() const
    {
        return qobject_cast<LoginScreen *>(root->rootView()->currentPage());
    }
    QString loginLine() const
    {
        auto *line = login() ? login()->findChild<QLabel *>(QStringLiteral("errorLine")) : nullptr;
        return line && line->isVisible() ? line->text() : QString();
    }
    // Every text the window shows, and the names it gives assistive technology (the task
    // cards draw their titles themselves).
    QStringList shownTexts() const
    {
        QStringList texts;
        for (QWidget *widget : window->findChildren<QWidget *>()) {
            if (!widget->isVisible())
                continue;
            texts << widget->accessibleName();
            if (auto *label = qobject_cast<QLabel *>(widget))
                texts << label->text();
        }
        return texts;
    }
    // Alpha's account with a task for today, a category and a note, signed in in the app.
    void signInAsAlpha()
    {
        const server::test::Account alpha = fixture->registerUser(QStringLiteral("alpha_user"));
        fixture->createTask(alpha.token,
                            {{"title", "Alpha private task"},
                             {"due_date", QDate::currentDate().toString(Qt::ISODate)}});
        fixture->call("POST", "/api/categories", alpha.token,
                      QJsonObject{{"name", "Alpha secret category"},
                                  {"icon_name", "work"},
                                  {"color_bg", "#DFF3F0"},
                                  {"color_icon", "#CDEBE6"},
                                  {"color_title", "#0E4B47"},
                                  {"color_sub", "#4F7F7A"}});
        fixture->call("POST", "/api/notes", alpha.token,
                      QJsonObject{{"text", "Alpha private note"}, {"subject", ""}});
        run(app().auth.loginWithCredentials(QStringLiteral("alpha_user"),
                                            QStringLiteral("secret1")));
        QTRY_COMPARE(root->rootView()->router().location(), kHomePath);
        QTRY_VERIFY(!app().tasks.allTasks().isEmpty() && !app().categories.categories().isEmpty() &&
                    !app().notes.notes().isEmpty() && app().settings.settings().has_value());
        QTRY_VERIFY(shownTexts().join('\n').contains("Alpha private task"));
    }

private Q_SLOTS:
    void cleanup()
    {
        root.reset();
        window.reset();
        dataDir.reset();
        caFile.reset();
        fixture.reset();
    }

    // Sign out of alpha_user, start without registration: the new account sees nothing of
    // alpha's, neither on screen nor in any state object, and its own settings are fetched.
    void twoAccountsNeverMeet()
    {
        QVERIFY(start());
        signInAsAlpha();

        run(app().auth.signOut());
        QVERIFY(login());
        QVERIFY(app().tasks.allTasks().isEmpty());
        QVERIFY(app().tasks.dayTasks().isEmpty());
        QVERIFY(app().tasks.importantTasks().isEmpty());
        QVERIFY(app().categories.categories().isEmpty());
        QVERIFY(app().notes.notes().isEmpty());
        QVERIFY(!app().settings.settings().has_value());

        QVERIFY(clickVisible(login()->findChild<AppButton *>(QStringLiteral("startButton"))));
        QTRY_COMPARE(root->rootView()->router().location(), kHomePath);
        QVERIFY(app().auth.isAnonymous());
        // The new account's own loads have come back (its settings, made on first use).
        QTRY_VERIFY(app().settings.settings().has_value());
        QTRY_VERIFY(!app().tasks.isLoading() && !app().notes.isLoading());
        QTest::qWait(200);
        for (const Task &task : app().tasks.allTasks() + app().tasks.dayTasks())
            QVERIFY2(!task.title.contains("Alpha"), qPrintable(task.title));
        for (const TaskCategory &category : app().categories.categories())
            QVERIFY2(!category.name.contains("Alpha"), qPrintable(category.name));
        for (const Note &note : app().notes.notes())
            QVERIFY2(!note.text.contains("Alpha"), qPrintable(note.text));
        const QString shown = shownTexts().join('\n');
        QVERIFY2(!shown.contains("Alpha"), qPrintable(shown));
    }

    // The password changed on another device ends this session on the server: the next call
    // (any call) brings the login screen back with the reason, in the language in effect.
    void sessionEndedElsewhereReturnsToLogin()
    {
        QVERIFY(start());
        signInAsAlpha();
        app().locale.setLocale(QStringLiteral("ru"));
        const server::test::Reply other =
            fixture->call("POST", "/api/auth/login", {},
                          QJsonObject{{"username", "alpha_user"}, {"password", "secret1"}});
        const QString otherToken = other.object().value("token").toString();
        QVERIFY(!otherToken.isEmpty());
        QCOMPARE(fixture
                     ->call("POST", "/api/profile/change-password", otherToken,
                            QJsonObject{{"oldPassword", "secret1"}, {"newPassword", "secret2"}})
                     .status,
                 200);

        fireAndForget(app().tasks.loadImportant());
        QTRY_VERIFY(login());
        QVERIFY(!app().auth.isLoggedIn());
        QVERIFY(app().tasks.allTasks().isEmpty());
        QTRY_COMPARE(loginLine(), QStringLiteral(u"Сеанс завершён — войдите снова"));
        app().locale.setLocale(QStringLiteral("en"));
        QTRY_COMPARE(loginLine(), QStringLiteral(u"Your session has ended — sign in again"));

        // Signing in again clears the reason.
        run(app().auth.loginWithCredentials(QStringLiteral("alpha_user"),
                                            QStringLiteral("secret2")));
        QTRY_COMPARE(root->rootView()->router().location(), kHomePath);
        QVERIFY(!app().auth.sessionExpired());
    }

    // A store file whose frames check but whose content cannot be read stops start-up: the
    // user is told in a dialog, and may have the file moved aside (kept, renamed) and start
    // signed out.
    void damagedStoreIsSetAsideOnRequest()
    {
        dataDir = std::make_unique<QTemporaryDir>();
        const auto le32 = [](quint32 v) {
            QByteArray b(4, '\0');
            qToLittleEndian<quint32>(v, b.data());
            return b;
        };
        // A text key "k" with a value of unknown type 7, in a frame whose checksum matches.
        const QByteArray content = QByteArray::fromHex("01016b07");
        QByteArray damaged = le32(quint32(content.size() + 8)) + content;
        damaged += le32(FrameCodec::crc32(damaged));
        const QString authFile = dataDir->filePath(QStringLiteral("auth.kvs"));
        QFile file(authFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(damaged);
        file.close();

        window = std::make_unique<QMainWindow>();
        PlatformServices platform;
        platform.window = window.get();
        StartupOptions options;
        options.dataDir = dataDir->path();
        options.settings =
            settingsFor(QStringLiteral("127.0.0.1:%1").arg(FakeServer::unusedPort()));
        root = std::make_unique<AppRoot>(platform, options);
        bool running = false;
        root->launch([&] {
            running = true;
            window->show();
        });
        QMessageBox *box = nullptr;
        QTRY_VERIFY((box = qobject_cast<QMessageBox *>(findTopLevel("damagedStoreDialog"))));
        QVERIFY2(box->text().contains(authFile), qPrintable(box->text()));
        QVERIFY(!running);
        QCOMPARE(root->damagedStoreFile(), authFile);

        QVERIFY(clickVisible(box->findChild<QPushButton *>(QStringLiteral("moveAsideButton"))));
        QTRY_VERIFY(running);
        QVERIFY(!root->context().auth.isLoggedIn());
        QTRY_VERIFY(root->isStartUpFinished());
        QVERIFY(!root->context().auth.isLoggedIn());
        const QStringList aside =
            QDir(dataDir->path()).entryList({QStringLiteral("auth.kvs.damaged-*")});
        QCOMPARE(aside.size(), 1);
        QFile kept(dataDir->filePath(aside.first()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), damaged);
    }

    // Setting a file aside never overwrites an earlier one.
    void movingAsideKeepsEarlierCopies()
    {
        QTemporaryDir dir;
        const QDateTime now(QDate(2026, 12, 17), QTime(6, 0));
        const QString path = dir.filePath(QStringLiteral("auth.kvs"));
        for (const char *text : {"first", "second"}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
            f.close();
            QVERIFY(!AppRoot::moveDamagedStoreAside(path, now).isEmpty());
        }
        QVERIFY(!QFile::exists(path));
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("auth.kvs.damaged-*")}),
                 (QStringList{"auth.kvs.damaged-20261217-060000",
                              "auth.kvs.damaged-20261217-060000-2"}));
    }

private:
    static QWidget *findTopLevel(const char *name)
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String(name) && w->isVisible())
                return w;
        }
        return nullptr;
    }
};

QTEST_MAIN(TestAccountSwitch)
#include "test_account_switch.moc"
