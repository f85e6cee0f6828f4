// The login screen as an assistive client reads it while it changes. A screen reader keeps
// the child counts it learnt and asks for children by index after the screen changed; every
// node must then answer an index past its children with nothing, never with an object that
// does not exist. Controls are found by accessible name and role only.
#include "view_env.h"

#include "theme/theme.h"
#include "screens/auth/login_screen.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <functional>

using namespace karvo;
using namespace karvo::test;

class TestLoginAccessibility : public QObject {
    Q_OBJECT

    std::unique_ptr<SessionEnv> s;
    // The theme and the link launcher outlive the screen, which receives them at construction;
    // cleanup resets the screen first.
    std::unique_ptr<Theme> theme;
    FakeUrlLauncher links;
    std::unique_ptr<LoginScreen> screen;

    // A node's object and the child count it had before a step. The QPointer turns null when a
    // step deletes the object, and such entries are skipped.
    struct Counted {
        QPointer<QObject> object;
        int children = 0;
    };

    bool start()
    {
        s = std::make_unique<SessionEnv>();
        if (!s->start())
            return false;
        theme = std::make_unique<Theme>(false, 1.0);
        screen =
            std::make_unique<LoginScreen>(*s->auth, *theme, &links, s->env.server.hostSetting());
        screen->setLocale(QLocale(QLocale::English));
        // Low enough that the open forms scroll and the closed ones do not.
        screen->resize(500, 640);
        screen->show();
        return QTest::qWaitForWindowExposed(screen.get());
    }

    // Walks the tree depth-first from the screen's interface. Children are pushed in reverse, so
    // they pop in index order, and null children are skipped rather than followed.
    QList<QAccessibleInterface *> tree() const
    {
        QList<QAccessibleInterface *> nodes;
        QList<QAccessibleInterface *> stack{QAccessible::queryAccessibleInterface(screen.get())};
        while (!stack.isEmpty()) {
            QAccessibleInterface *node = stack.takeLast();
            if (!node)
                continue;
            nodes.append(node);
            for (int i = node->childCount() - 1; i >= 0; --i)
                stack.append(node->child(i));
        }
        return nodes;
    }

    // The shown control with this accessible name and role, or null.
    QAccessibleInterface *control(const QString &name, QAccessible::Role role) const
    {
        // The first match in walk order wins; invisible nodes are excluded, so controls of a
        // hidden form never match.
        for (QAccessibleInterface *node : tree()) {
            if (node->role() == role && !node->state().invisible &&
                node->text(QAccessible::Name) == name)
                return node;
        }
        return nullptr;
    }

    // Returns false if no shown button has that name, or if it is not a QAbstractButton or is
    // disabled, so the step's QVERIFY2 fails with its description.
    bool press(const QString &name)
    {
        QAccessibleInterface *button = control(name, QAccessible::Button);
        auto *widget = button ? qobject_cast<QAbstractButton *>(button->object()) : nullptr;
        if (!widget || !widget->isEnabled())
            return false;
        widget->click();
        return true;
    }

    bool type(const QString &name, const QString &text)
    {
        QAccessibleInterface *field = control(name, QAccessible::EditableText);
        auto *edit = field ? qobject_cast<QLineEdit *>(field->object()) : nullptr;
        if (!edit)
            return false;
        // setText fills the field without key events; only the value matters to the steps.
        edit->setText(text);
        return true;
    }

    // A snapshot of every node and its child count, taken before a step changes the screen.
    QList<Counted> counts() const
    {
        QList<Counted> counted;
        for (QAccessibleInterface *node : tree())
            counted.append({node->object(), node->childCount()});
        return counted;
    }

private Q_SLOTS:
    void cleanup()
    {
        // The screen goes before the theme and the session it was given.
        screen.reset();
        theme.reset();
        s.reset();
    }

    void childrenCountedBeforeAChangeAreAnsweredSafely()
    {
        QVERIFY(start());
        s->env.reply(
            "POST", "/api/auth/register",
            json(QJsonObject{{"token", "tok-1"}, {"user", userJson("u1", "credentials")}}));
        s->env.reply("POST", "/api/profile/set-email", json(QJsonObject{{"message", "sent"}}));
        // The forgot-password reply is a 404 carrying "User not found", which the "ask for a new
        // password" step expects to see as "User not found.".
        s->env.reply("POST", "/api/auth/forgot-password",
                     json(QJsonObject{{"error", "User not found"}}), 404);

        struct Step {
            const char *what;
            std::function<bool()> act;
            // What shows once the screen has changed.
            QString shows;
            QAccessible::Role role;
        };
        const QList<Step> steps = {
            {"open the sign-in form", [&] { return press("Sign in with password"); }, "Sign In",
             QAccessible::Button},
            {"open recovery", [&] { return press("Forgot password?"); }, "Reset password",
             QAccessible::Button},
            {"hide the form", [&] { return press("Hide form"); }, "Sign in with password",
             QAccessible::Button},
            {"ask for a new password",
             [&] { return type("Username", "nobody") && press("Reset password"); },
             "User not found.", QAccessible::StaticText},
            {"reopen the form", [&] { return press("Sign in with password"); }, "Hide form",
             QAccessible::Button},
            {"close recovery", [&] { return press("Back"); }, "Forgot password?",
             QAccessible::Button},
            {"open registration", [&] { return press("Don't have an account? Register"); },
             "Confirm password", QAccessible::EditableText},
            {"register with an address",
             [&] {
                 return type("Username", "anna") && type("Password", "secret1") &&
                        type("Confirm password", "secret1") && type("Email", "anna@example.com") &&
                        press("Register");
             },
             "Verify", QAccessible::Button},
        };

        int changedNodes = 0;
        for (const Step &step : steps) {
            // The counts are taken before the step, as a screen reader would have learnt them.
            const QList<Counted> before = counts();
            QVERIFY2(step.act(), step.what);
            // Each step waits until its expected control appears with the given role.
            QTRY_VERIFY2(control(step.shows, step.role), step.what);
            QTest::qWait(20); // Layouts settle: scroll bars show or hide.
            for (const Counted &c : before) {
                if (!c.object)
                    continue;
                QAccessibleInterface *node = QAccessible::queryAccessibleInterface(c.object);
                QVERIFY(node);
                const int now = node->childCount();
                // The comparison adds 0 or 1, counting the nodes whose child count changed.
                changedNodes += now != c.children;
                // Indices run up to two past the old count. For example, a node that had 3
                // children and now has 2 must give valid objects for 0 and 1, and null for 2, 3
                // and 4.
                for (int i = 0; i < c.children + 2; ++i) {
                    QAccessibleInterface *child = node->child(i);
                    if (i < now)
                        QVERIFY2(child && child->isValid(), step.what);
                    else
                        QVERIFY2(!child, step.what);
                }
            }
        }
        // The screen's scroll bar came and went: the case above was met.
        QVERIFY(changedNodes > 0);
    }
};

QTEST_MAIN(TestLoginAccessibility)
#include "test_login_accessibility.moc"
