/*
 * Exercises SuggestionThreadDialog against a fake HTTP server held by ProviderEnv. Each test
 * scripts answers with env->reply or server.on, opens a dialog over a shown parent window, and
 * waits with QTRY until loading ends. It then checks the widgets and the requests the server
 * recorded. The helpers in the anonymous namespace build suggestion and reply JSON, and markedRead
 * reads the PUT …/read requests back out of the server's log. init builds a fresh server, theme
 * and English window before every test function and data row, and cleanup tears them down window
 * first. Held responses let a test look at the dialog in the middle of a send or a load, and then
 * let the answer through.
 */
#include "components/suggestion_thread_dialog.h"
#include "components/ui/icon.h"
#include "components/ui/progress_ring.h"
#include "components/ui/rounded_input.h"
#include "components/ui/scroll_area.h"
#include "components/ui/snackbar.h"
#include "scoped_time_zone.h"
#include "theme/theme.h"
#include "utils/iso_date.h"
#include "view_env.h"

#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QCoroTask>

using namespace karvo;
using namespace karvo::test;
using namespace std::chrono_literals;

namespace {

// Builds a suggestion as it arrives from the server. user_id and created_at are fixed, and the
// body defaults to an empty string, so a card can be made with a title only.
QJsonObject suggestionJson(const QString &id, const QString &title, const QString &body = {})
{
    return {{"id", id},
            {"user_id", "u1"},
            {"title", title},
            {"body", body},
            {"created_at", "2025-03-01T09:00:00.000Z"}};
}

// Builds a reply that always belongs to suggestion s1 and user u1, whatever thread it is served
// for. isAdmin picks the side and isRead decides whether opening the thread should mark it. The
// default time of 09:07 UTC on 5 March is what the first test expects to see as "05.03 09:07".
QJsonObject replyJson(const QString &id, const QString &text, bool isAdmin, bool isRead = false,
                      const QString &createdAt = QStringLiteral("2025-03-05T09:07:00.000Z"))
{
    return {{"id", id},
            {"suggestion_id", "s1"},
            {"user_id", "u1"},
            {"text", text},
            {"is_admin", isAdmin},
            {"is_read", isRead},
            {"created_at", createdAt}};
}

// Serializes the objects into a compact JSON array, ready to be used as a response body for
// env->reply.
QByteArray array(const QList<QJsonObject> &objects)
{
    QJsonArray a;
    for (const QJsonObject &o : objects)
        a.append(o);
    return QJsonDocument(a).toJson(QJsonDocument::Compact);
}

// Goes through Suggestion::fromJson, so the dialog gets the same parsed type it would build from a
// fetched list.
Suggestion suggestion(const QString &id, const QString &title, const QString &body = {})
{
    return Suggestion::fromJson(suggestionJson(id, title, body));
}

} // namespace

// The suggestion thread dialog against the loopback fake server: unread and admin modes, the
// list and the thread, marking replies read, sending, and its texts in both languages.
class TestSuggestionThreadDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<ProviderEnv> env;
    // The window is the parent of every dialog opened here, so resetting it also deletes the
    // dialogs. The dialogs are given *theme and *env->api, which is why cleanup resets the window
    // before these.
    std::unique_ptr<Theme> theme;
    std::unique_ptr<QWidget> window;
    // Set when the dialog opened through its show function has closed.
    bool closed = false;

    // Creates the dialog as a child of the test window, places it at the origin at its size hint,
    // and shows it without waiting. That way a caller can still see the loading state, as the
    // first test does. The returned pointer is owned by the window.
    SuggestionThreadDialog *open(std::optional<Suggestion> s, bool asAdmin, bool unreadMode)
    {
        auto *dialog = new SuggestionThreadDialog(*env->api, *theme, std::move(s), asAdmin,
                                                  unreadMode, window.get());
        dialog->setGeometry(QRect(QPoint(0, 0), dialog->sizeHint()));
        dialog->show();
        return dialog;
    }

    // PUT …/read requests so far, by reply id in the order sent.
    QStringList markedRead() const
    {
        // Splitting a raw path such as "/api/suggestions/replies/r1/read" on '/' gives "", "api",
        // "suggestions", "replies", "r1", "read". Index 4 is therefore the reply id.
        QStringList ids;
        for (const RecordedRequest &r : env->server.requests()) {
            if (r.method == "PUT" && r.rawPath.startsWith("/api/suggestions/replies/"))
                ids.append(QString::fromUtf8(r.rawPath.split('/').value(4)));
        }
        return ids;
    }

    // Answers the thread of s1 with two replies: one of the administrator, one of the user.
    void scriptThread(const QString &id = QStringLiteral("s1"))
    {
        // r1 is an unread administrator reply and r2 an unread user reply, since isRead defaults
        // to false. Both PUTs are answered, so whichever side the dialog marks gets a 200 with
        // "{}".
        env->reply("GET", QStringLiteral("/api/suggestions/%1/replies").arg(id),
                   array({replyJson("r1", "Thanks, we look into it", true),
                          replyJson("r2", "Great", false)}));
        env->reply("PUT", "/api/suggestions/replies/r1/read", "{}");
        env->reply("PUT", "/api/suggestions/replies/r2/read", "{}");
    }

private Q_SLOTS:
    // Runs before every test function and before every data row, so each one starts with its own
    // server, request log and window.
    void init()
    {
        closed = false;
        env = std::make_unique<ProviderEnv>();
        QVERIFY(env->start());
        // A fresh theme per test, because screenshots switches it with setDark.
        theme = std::make_unique<Theme>(false, 1.0);
        window = std::make_unique<QWidget>();
        // English by default, because most tests compare English texts. The dialogs take their
        // locale from this parent.
        window->setLocale(QLocale(QLocale::English));
        // Larger than 500 × 600, so a dialog opened through the show functions reaches that cap,
        // which showAdminThreadCompletesWhenClosed checks.
        window->resize(700, 760);
        window->show();
        // Geometry, visibility and focus checks only mean something once the window is really on
        // screen.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup()
    {
        // Deletes the open dialogs with their parent before the theme and the API they were given
        // go away.
        window.reset();
        // Let the marking requests that nobody waits for end before the server goes.
        QTest::qWait(50);
        theme.reset();
        env.reset();
    }

    // A single unread suggestion needs no list, so the dialog goes straight to its thread and
    // shows no back button.
    void oneUnreadSuggestionOpensItsThreadAtOnce()
    {
        env->reply("GET", "/api/suggestions/my-unread", array({suggestionJson("s1", "Dark mode")}));
        scriptThread();
        SuggestionThreadDialog *dialog = open(std::nullopt, false, true);
        // Checked before the event loop has run once, so the fetch of the unread list is still
        // pending.
        QVERIFY(dialog->isLoading());
        QVERIFY(dialog->loadingRing()->isVisible());

        QTRY_VERIFY(!dialog->isLoading());
        QVERIFY(dialog->selected().has_value());
        QCOMPARE(dialog->titleText(), QStringLiteral("Dark mode"));
        QVERIFY(!dialog->backButton()->isVisible());
        QVERIFY(!dialog->listArea()->isVisible());
        QVERIFY(dialog->chatArea()->isVisible());
        QVERIFY(dialog->replyInput()->isVisible());
        const QList<ReplyBubble *> bubbles = dialog->bubbles();
        QCOMPARE(bubbles.size(), 2);
        // The user's view: the administrator's reply on the left, the own one on the right.
        QVERIFY(!bubbles[0]->isOwn());
        QVERIFY(bubbles[1]->isOwn());
        QVERIFY(bubbles[0]->geometry().left() < bubbles[1]->geometry().left());
        QCOMPARE(bubbles[0]->textLabel()->text(), QStringLiteral("Thanks, we look into it"));
        QCOMPARE(bubbles[0]->timeLabel()->text(), QStringLiteral("05.03 09:07"));
        // Marking follows the thread load asynchronously. Only r1 is marked: in the user's view r2
        // is the user's own reply.
        QTRY_COMPARE(markedRead(), QStringList{QStringLiteral("r1")});
    }

    // Each run of replies from one side starts with that side's name (the two sides'
    // bubbles differ little in colour).
    void runsOfRepliesAreNamed_data()
    {
        QTest::addColumn<bool>("asAdmin");
        QTest::addColumn<QStringList>("names");
        // Replies a1 and a2 come from the administrator and u1 from the user. That makes two runs,
        // so two names show, and the label on a2 is hidden because a2 continues a1's run.
        QTest::newRow("a user's view") << false << QStringList{"Administrator", "You"};
        QTest::newRow("an administrator's view") << true << QStringList{"You", "User"};
    }
    void runsOfRepliesAreNamed()
    {
        QFETCH(bool, asAdmin);
        env->reply(
            "GET", "/api/suggestions/s1/replies",
            array({replyJson("a1", "First", true, true), replyJson("a2", "Second", true, true),
                   replyJson("u1", "Third", false, true)}));
        SuggestionThreadDialog *dialog =
            open(suggestion(QStringLiteral("s1"), QStringLiteral("Idea")), asAdmin, false);
        // All three replies are already read, so no PUT is scripted. Waiting for three bubbles
        // waits for the fetch.
        QTRY_COMPARE(dialog->bubbles().size(), 3);
        QStringList names;
        // The side labels are found by their object name. isHidden rather than isVisible is used
        // so that only labels the dialog hid itself drop out, whatever the state of their
        // ancestors.
        for (QLabel *label :
             dialog->chatArea()->findChildren<QLabel *>(QStringLiteral("replySide"))) {
            if (!label->isHidden())
                names << label->text();
        }
        QTEST(names, "names");
    }

    // Two unread suggestions show the list. Only s2's thread is scripted, because only the second
    // card is opened.
    void twoUnreadSuggestionsShowTheListAndABackArrow()
    {
        env->reply("GET", "/api/suggestions/my-unread",
                   array({suggestionJson("s1", "Dark mode", "Please add a dark theme"),
                          suggestionJson("s2", "Export")}));
        scriptThread("s2");
        SuggestionThreadDialog *dialog = open(std::nullopt, false, true);
        QTRY_VERIFY(!dialog->isLoading());
        QVERIFY(!dialog->selected());
        QCOMPARE(dialog->titleText(), QStringLiteral("Replies"));
        QVERIFY(!dialog->backButton()->isVisible());
        QVERIFY(!dialog->replyInput()->isVisible());
        QList<SuggestionCard *> cards = dialog->cards();
        QCOMPARE(cards.size(), 2);
        QVERIFY(cards[0]->isVisible());
        QCOMPARE(cards[0]->accessibleName(), QStringLiteral("Dark mode"));
        QCOMPARE(cards[0]->bodyLines(), QStringList{QStringLiteral("Please add a dark theme")});
        // A suggestion without a body shows its title only.
        QVERIFY(cards[1]->bodyLines().isEmpty());
        // The card without a body is shorter than the one with a body.
        QVERIFY(cards[1]->height() < cards[0]->height());

        // The click is wrapped in QVERIFY, so a card that cannot be clicked fails the test here.
        QVERIFY(clickVisible(cards[1]));
        QTRY_VERIFY(!dialog->isLoading());
        // Clicking a card sets the selection to that suggestion and loads its thread. The back
        // button now shows because there is a list to go back to.
        QCOMPARE(dialog->selected()->id, QStringLiteral("s2"));
        QCOMPARE(dialog->titleText(), QStringLiteral("Export"));
        QVERIFY(dialog->backButton()->isVisible());
        QCOMPARE(dialog->bubbles().size(), 2);

        // Back to the list, without a new fetch.
        QVERIFY(clickVisible(dialog->backButton()));
        QVERIFY(!dialog->selected());
        QVERIFY(dialog->replies().isEmpty());
        QCOMPARE(dialog->titleText(), QStringLiteral("Replies"));
        QVERIFY(dialog->listArea()->isVisible());
        QVERIFY(!dialog->backButton()->isVisible());
        QCOMPARE(env->requestsTo("GET", "/api/suggestions/my-unread").size(), 1);
    }

    // Two hundred words give a body far longer than two lines. s2 is added only so that the dialog
    // shows a list, because one unread suggestion would open its thread at once.
    void cardBodyIsCutToTwoLines()
    {
        const QString longBody = QStringLiteral("word ").repeated(200).trimmed();
        env->reply("GET", "/api/suggestions/my-unread",
                   array({suggestionJson("s1", "Long", longBody), suggestionJson("s2", "Short")}));
        SuggestionThreadDialog *dialog = open(std::nullopt, false, true);
        QTRY_VERIFY(!dialog->isLoading());
        const QStringList lines = dialog->cards().first()->bodyLines();
        QCOMPARE(lines.size(), 2);
        // The cut text ends in an ellipsis on the second line, and the first line is a full line
        // without one.
        QVERIFY(lines[1].endsWith(QChar(0x2026)));
        QVERIFY(!lines[0].endsWith(QChar(0x2026)));
    }

    void openingAThreadMarksOnlyTheOtherSidesUnreadReplies_data()
    {
        QTest::addColumn<bool>("asAdmin");
        QTest::addColumn<QStringList>("marked");
        QTest::addColumn<int>("own");
        // Both sides have two of the four replies, so two bubbles are own in either view. Each
        // side marks only the other side's unread reply: the administrator marks u1 and the user
        // marks a1.
        QTest::newRow("administrator") << true << QStringList{"u1"} << 2;
        QTest::newRow("user") << false << QStringList{"a1"} << 2;
    }
    void openingAThreadMarksOnlyTheOtherSidesUnreadReplies()
    {
        QFETCH(bool, asAdmin);
        QFETCH(QStringList, marked);
        QFETCH(int, own);
        env->reply("GET", "/api/suggestions/s1/replies",
                   array({replyJson("a1", "admin unread", true, false),
                          replyJson("a2", "admin read", true, true),
                          replyJson("u1", "user unread", false, false),
                          replyJson("u2", "user read", false, true)}));
        // All four PUTs are answered, so marking a wrong reply would still succeed and would show
        // up in markedRead.
        for (const char *id : {"a1", "a2", "u1", "u2"})
            env->reply("PUT", QStringLiteral("/api/suggestions/replies/%1/read").arg(id), "{}");
        SuggestionThreadDialog *dialog =
            open(suggestion(QStringLiteral("s1"), QStringLiteral("Idea")), asAdmin, false);
        QTRY_VERIFY(!dialog->isLoading());
        QTRY_COMPARE(markedRead(), marked);
        int ownCount = 0;
        // isOwn is a bool, so adding it counts the bubbles placed as the viewer's own.
        for (ReplyBubble *bubble : dialog->bubbles())
            ownCount += bubble->isOwn();
        QCOMPARE(ownCount, own);
    }

    // The administrator opens a thread whose only reply is an unread user reply, and the server
    // answers the mark with a 500.
    void aFailedMarkChangesNothing()
    {
        env->reply("GET", "/api/suggestions/s1/replies", array({replyJson("u1", "hi", false)}));
        env->reply("PUT", "/api/suggestions/replies/u1/read", R"({"error":"nope"})", 500);
        SuggestionThreadDialog *dialog =
            open(suggestion(QStringLiteral("s1"), QStringLiteral("Idea")), true, false);
        QTRY_VERIFY(!dialog->isLoading());
        // One PUT shows that the mark was sent. The short wait then gives its failed answer time
        // to be handled before the checks.
        QTRY_COMPARE(markedRead().size(), 1);
        QTest::qWait(20);
        QCOMPARE(dialog->bubbles().size(), 1);
        // A failed mark leaves the bubble in place and shows no snackbar.
        QVERIFY(!Snackbar::current(window.get()));
    }

    // In admin mode the suggestion is passed in. The title is already set before loading ends, and
    // the unread list is never asked for.
    void adminModeOpensTheThreadWithoutTheUnreadList()
    {
        scriptThread();
        SuggestionThreadDialog *dialog =
            open(suggestion(QStringLiteral("s1"), QStringLiteral("Idea")), true, false);
        QVERIFY(dialog->asAdmin());
        QCOMPARE(dialog->titleText(), QStringLiteral("Idea"));
        QTRY_VERIFY(!dialog->isLoading());
        QVERIFY(!dialog->backButton()->isVisible());
        QCOMPARE(env->requestsTo("GET", "/api/suggestions/my-unread").size(), 0);
        // The administrator's own reply stands on the right.
        QVERIFY(dialog->bubbles()[0]->isOwn());
        QVERIFY(!dialog->bubbles()[1]->isOwn());
        QTRY_COMPARE(markedRead(), QStringList{QStringLiteral("r2")});
    }

    // An administrator opens a thread to answer it: the dialog starts on the reply field.
    void adminThreadOpensOnTheReplyField()
    {
        // Activating the window lets keyboard focus land inside the dialog.
        scriptThread();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QCoro::Task<void> shown = SuggestionThreadDialog::showAdminThread(
            window.get(), *env->api, *theme,
            suggestion(QStringLiteral("s1"), QStringLiteral("Idea")));
        SuggestionThreadDialog *dialog = nullptr;
        // The double parentheses mark the assignment as intended. The check retries until the
        // dialog has been created under the window.
        QTRY_VERIFY((dialog = window->findChild<SuggestionThreadDialog *>()));
        // Focus may arrive after the dialog is shown, so the check retries. The expected widget is
        // the line edit inside the RoundedInput named "replyInput".
        QTRY_COMPARE(QApplication::focusWidget(),
                     dialog->findChild<RoundedInput *>(QStringLiteral("replyInput"))->lineEdit());
        // Escape is sent to the focused reply field to close the dialog. The task, held since the
        // start, is then handed to run.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        run(std::move(shown));
    }

    void sendsTheTrimmedTextWithEnterOrTheButton_data()
    {
        QTest::addColumn<bool>("withEnter");
        QTest::newRow("enter") << true;
        QTest::newRow("button") << false;
    }
    void sendsTheTrimmedTextWithEnterOrTheButton()
    {
        QFETCH(bool, withEnter);
        scriptThread();
        // A held response keeps the POST unanswered until releaseHeld, so the sending state can be
        // seen.
        FakeResponse held = FakeResponse::json(201, "{}");
        held.action = FakeResponse::Action::Hold;
        env->server.on("POST", "/api/suggestions/s1/replies", held);
        SuggestionThreadDialog *dialog =
            open(suggestion(QStringLiteral("s1"), QStringLiteral("Idea")), true, false);
        QTRY_VERIFY(!dialog->isLoading());

        QLineEdit *edit = dialog->replyInput()->lineEdit();
        edit->setFocus();
        // The leading and trailing spaces must not reach the server: the request body is checked
        // for "Looks good".
        QTest::keyClicks(edit, QStringLiteral("  Looks good  "));
        if (withEnter)
            QTest::keyClick(edit, Qt::Key_Return);
        else
            QVERIFY(clickVisible(dialog->sendButton()));
        // Checked right after the key or click, with no waiting, so the dialog enters the sending
        // state before any answer arrives.
        QVERIFY(dialog->isSending());
        QVERIFY(!dialog->sendButton()->isEnabled());
        QVERIFY(dialog->sendRing()->isVisible());

        // Waits until the POST has reached the server before releasing it. Otherwise the release
        // could come before the request and find nothing held.
        QTRY_COMPARE(env->server.heldCount(), 1);
        env->server.releaseHeld();
        QTRY_VERIFY(!dialog->isSending());
        const QList<RecordedRequest> posts = env->requestsTo("POST", "/api/suggestions/s1/replies");
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts[0].target, QByteArray("/api/suggestions/s1/replies"));
        // The body holds only the trimmed text, under "text".
        QCOMPARE(posts[0].jsonBody(), QJsonObject({{"text", "Looks good"}}));
        QVERIFY(edit->text().isEmpty());
        // The next reply is written where the last one was (not on Close).
        QTRY_VERIFY(edit->hasFocus());
        // The thread was fetched again after the reply.
        QCOMPARE(env->requestsTo("GET", "/api/suggestions/s1/replies").size(), 2);
        // After success the button is enabled again and the ring is hidden.
        QVERIFY(dialog->sendButton()->isEnabled());
        QVERIFY(!dialog->sendRing()->isVisible());
    }

    void blankRepliesAreNotSent_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("withEnter");
        // Key_Enter is used here and Key_Return in the other tests, so both keys are covered.
        QTest::newRow("empty, enter") << QString() << true;
        QTest::newRow("empty, button") << QString() << false;
        QTest::newRow("blank, enter") << QStringLiteral("   ") << true;
        QTest::newRow("blank, button") << QStringLiteral(" \t ") << false;
    }
    void blankRepliesAreNotSent()
    {
        QFETCH(QString, text);
        QFETCH(bool, withEnter);
        scriptThread();
        SuggestionThreadDialog *dialog =
            open(suggestion(QStringLiteral("s1"), QStringLiteral("Idea")), true, false);
        QTRY_VERIFY(!dialog->isLoading());
        QLineEdit *edit = dialog->replyInput()->lineEdit();
        edit->setText(text);
        if (withEnter)
            QTest::keyClick(edit, Qt::Key_Enter);
        else
            QVERIFY(clickVisible(dialog->sendButton()));
        // A blank text never starts a send, not even briefly.
        QVERIFY(!dialog->isSending());
        // The wait gives a stray POST time to arrive before the count is checked.
        QTest::qWait(50);
        QCOMPARE(env->requestsTo("POST", "/api/suggestions/s1/replies").size(), 0);
        // The field is neither cleared nor trimmed when nothing is sent.
        QCOMPARE(edit->text(), text);
    }

    void enterWhileSendingSendsOnce()
    {
        scriptThread();
        FakeResponse held = FakeResponse::json(201, "{}");
        held.action = FakeResponse::Action::Hold;
        env->server.on("POST", "/api/suggestions/s1/replies", held);
        SuggestionThreadDialog *dialog =
            open(suggestion(QStringLiteral("s1"), QStringLiteral("Idea")), true, false);
        QTRY_VERIFY(!dialog->isLoading());
        QLineEdit *edit = dialog->replyInput()->lineEdit();
        edit->setText(QStringLiteral("Once"));
        // The second Return arrives while the first POST is still held, and it must not start a
        // second one.
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_COMPARE(env->server.heldCount(), 1);
        // After the wait the server still holds just one request.
        QTest::qWait(50);
        QCOMPARE(env->server.heldCount(), 1);
        env->server.releaseHeld();
        QTRY_VERIFY(!dialog->isSending());
        QCOMPARE(env->requestsTo("POST", "/api/suggestions/s1/replies").size(), 1);
    }

    void textTypedWhileSendingStays()
    {
        scriptThread();
        FakeResponse held = FakeResponse::json(201, "{}");
        held.action = FakeResponse::Action::Hold;
        env->server.on("POST", "/api/suggestions/s1/replies", held);
        SuggestionThreadDialog *dialog =
            open(suggestion(QStringLiteral("s1"), QStringLiteral("Idea")), true, false);
        QTRY_VERIFY(!dialog->isLoading());
        QLineEdit *edit = dialog->replyInput()->lineEdit();
        edit->setText(QStringLiteral("First"));
        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_COMPARE(env->server.heldCount(), 1);
        // Changed after the POST has left, while it is still held.
        edit->setText(QStringLiteral("Second thought"));
        env->server.releaseHeld();
        QTRY_VERIFY(!dialog->isSending());
        // A successful send does not wipe text that was typed while it was in flight.
        QCOMPARE(edit->text(), QStringLiteral("Second thought"));
    }

    void longRepliesWrapInsideTheirBubble()
    {
        // Three repeats of a long sentence need several lines at any bubble width this test
        // allows.
        const QString longText = QStringLiteral("A rather long answer that cannot fit on one line ")
                                     .repeated(3)
                                     .trimmed();
        env->reply(
            "GET", "/api/suggestions/s1/replies",
            array({replyJson("r1", longText, true, true), replyJson("r2", "Ok", false, true)}));
        SuggestionThreadDialog *dialog =
            open(suggestion(QStringLiteral("s1"), QStringLiteral("Idea")), true, false);
        QTRY_VERIFY(!dialog->isLoading());
        QTRY_VERIFY(dialog->bubbles().size() == 2 && dialog->bubbles()[0]->isVisible());
        ReplyBubble *wide = dialog->bubbles()[0];
        ReplyBubble *narrow = dialog->bubbles()[1];
        // The long bubble stops at a width of 320, and the bubble holding "Ok" stays under 120.
        QCOMPARE(wide->width(), 320);
        QVERIFY(narrow->width() < 120);
        // The whole text shows: the label is as tall as its wrapped lines need.
        QLabel *label = wide->textLabel();
        // The label is at least as tall as its wrapped text needs, and taller than two lines, so
        // nothing is cut off.
        QVERIFY(label->height() >= label->heightForWidth(label->width()));
        QVERIFY(label->height() > 2 * label->fontMetrics().height());
        // Own replies stand at the right edge, the other side's at the left.
        QWidget *viewport = dialog->chatArea()->viewport();
        // In the administrator's view r1 is own, so it ends at the viewport width minus
        // bodyPadding. r2 is the user's, so it starts at bodyPadding from the left.
        const int padding = SuggestionThreadStyle().bodyPadding;
        QCOMPARE(wide->mapTo(viewport, QPoint(wide->width(), 0)).x(), viewport->width() - padding);
        QCOMPARE(narrow->mapTo(viewport, QPoint(0, 0)).x(), padding);
    }

    void aFailedSendIsShownAndKeepsTheText()
    {
        scriptThread();
        // A 403 with an error text, sent in the user's view.
        env->reply("POST", "/api/suggestions/s1/replies", R"({"error":"You are banned"})", 403);
        SuggestionThreadDialog *dialog =
            open(suggestion(QStringLiteral("s1"), QStringLiteral("Idea")), false, false);
        QTRY_VERIFY(!dialog->isLoading());
        QLineEdit *edit = dialog->replyInput()->lineEdit();
        edit->setText(QStringLiteral("Hello again"));
        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_VERIFY(!dialog->isSending());
        Snackbar *message = Snackbar::current(window.get());
        QVERIFY(message);
        // The snackbar shows both the status code and the server's error text. QVERIFY2 prints the
        // message if the check fails.
        QVERIFY2(message->message().contains(QStringLiteral("403")),
                 qPrintable(message->message()));
        QVERIFY(message->message().contains(QStringLiteral("You are banned")));
        QCOMPARE(edit->text(), QStringLiteral("Hello again"));
        QVERIFY(dialog->sendButton()->isEnabled());
        // The field keeps its text and the button is enabled again. The single GET shows that the
        // thread is not fetched again after a failed send.
        QCOMPARE(env->requestsTo("GET", "/api/suggestions/s1/replies").size(), 1);
    }

    void failedFetchesEndLoadingQuietly()
    {
        // A failed unread list ends loading and shows the empty text with no snackbar.
        env->reply("GET", "/api/suggestions/my-unread", "{}", 500);
        SuggestionThreadDialog *dialog = open(std::nullopt, false, true);
        QTRY_VERIFY(!dialog->isLoading());
        QVERIFY(dialog->emptyLabel()->isVisible());
        QCOMPARE(dialog->emptyLabel()->text(), QStringLiteral("No replies yet"));
        QVERIFY(!Snackbar::current(window.get()));

        // A second dialog is opened in the same window. A failed thread fetch also shows the empty
        // text, and the reply field stays, so the user can still write.
        env->reply("GET", "/api/suggestions/s9/replies", "{}", 500);
        SuggestionThreadDialog *thread =
            open(suggestion(QStringLiteral("s9"), QStringLiteral("Idea")), true, false);
        QTRY_VERIFY(!thread->isLoading());
        QVERIFY(thread->emptyLabel()->isVisible());
        QVERIFY(thread->replyInput()->isVisible());
    }

    void anEmptyThreadSaysNoRepliesYet()
    {
        // An empty array gives the empty text in place of the chat area, with the reply field
        // still shown.
        env->reply("GET", "/api/suggestions/s1/replies", "[]");
        SuggestionThreadDialog *dialog =
            open(suggestion(QStringLiteral("s1"), QStringLiteral("Idea")), true, false);
        QTRY_VERIFY(!dialog->isLoading());
        QVERIFY(dialog->emptyLabel()->isVisible());
        QCOMPARE(dialog->emptyLabel()->text(), QStringLiteral("No replies yet"));
        QVERIFY(!dialog->chatArea()->isVisible());
        QVERIFY(dialog->replyInput()->isVisible());
    }

    void aThreadLeftWhileLoadingDoesNotFillTheNextOne()
    {
        env->reply("GET", "/api/suggestions/my-unread",
                   array({suggestionJson("s1", "First"), suggestionJson("s2", "Second")}));
        // s1's thread is held until released. Its reply x1 is unread and from the administrator,
        // so the user's view will mark it.
        FakeResponse held = FakeResponse::json(200, array({replyJson("x1", "of the first", true)}));
        held.action = FakeResponse::Action::Hold;
        env->server.on("GET", "/api/suggestions/s1/replies", held);
        env->reply("GET", "/api/suggestions/s2/replies",
                   array({replyJson("y1", "of the second", true, true)}));
        env->reply("PUT", "/api/suggestions/replies/x1/read", "{}");
        SuggestionThreadDialog *dialog = open(std::nullopt, false, true);
        QTRY_VERIFY(!dialog->isLoading());

        // Opens s1 and waits until its fetch is held on the server.
        QVERIFY(clickVisible(dialog->cards()[0]));
        QTRY_COMPARE(env->server.heldCount(), 1);
        QVERIFY(clickVisible(dialog->backButton()));
        // Going back ends the loading state at once, even though s1's fetch is still open.
        QVERIFY(!dialog->isLoading());
        QVERIFY(clickVisible(dialog->cards()[1]));
        QTRY_VERIFY(!dialog->isLoading());
        QCOMPARE(dialog->bubbles().size(), 1);

        // The late answer for s1 arrives while s2 is shown.
        env->server.releaseHeld();
        // The first thread's answer still marks its replies, but shows nowhere.
        QTRY_COMPARE(markedRead(), QStringList{QStringLiteral("x1")});
        // s2 stays selected with its one bubble, so the stale answer did not replace it.
        QCOMPARE(dialog->selected()->id, QStringLiteral("s2"));
        QCOMPARE(dialog->bubbles().size(), 1);
        QCOMPARE(dialog->bubbles()[0]->textLabel()->text(), QStringLiteral("of the second"));
    }

    void scrollsToTheLatestReply()
    {
        QList<QJsonObject> many;
        // Thirty replies, alternating between the sides and all read so none is marked, overflow
        // the chat area.
        for (int i = 0; i < 30; ++i)
            many.append(replyJson(QStringLiteral("r%1").arg(i), QStringLiteral("Reply %1").arg(i),
                                  i % 2 == 0, true));
        env->reply("GET", "/api/suggestions/s1/replies", array(many));
        SuggestionThreadDialog *dialog =
            open(suggestion(QStringLiteral("s1"), QStringLiteral("Idea")), true, false);
        QTRY_VERIFY(!dialog->isLoading());
        QScrollBar *bar = dialog->chatArea()->verticalScrollBar();
        // Waits until the content is taller than the view before checking the position.
        QTRY_VERIFY(bar->maximum() > 0);
        // Once loaded, the chat area is scrolled to its end, where the latest reply is.
        QTRY_COMPARE(bar->value(), bar->maximum());
    }

    void formatTime_data()
    {
        QTest::addColumn<QString>("iso");
        QTest::addColumn<QString>("shown");
        QTest::newRow("utc") << "2025-03-05T09:07:00Z"
                             << "05.03 09:07";
        // A time without a zone designator is shown exactly as written.
        QTest::newRow("local") << "2025-12-31T23:59:59"
                               << "31.12 23:59";
        QTest::newRow("midnight") << "2025-01-01T00:00:00.000Z"
                                  << "01.01 00:00";
        // An offset is read as the UTC instant, which is shown as such.
        QTest::newRow("offset") << "2025-03-05T09:07:00+03:00"
                                << "05.03 06:07";
    }
    void formatTime()
    {
        QFETCH(QString, iso);
        QFETCH(QString, shown);
        // No conversion to the local zone.
        ScopedTimeZone zone("Asia/Tokyo");
        QCOMPARE(SuggestionThreadDialog::_formatTime(parseIsoDateTime(iso)), shown);
    }

    void textsFollowTheLanguage_data()
    {
        QTest::addColumn<QLocale::Language>("language");
        QTest::addColumn<QString>("replies");
        QTest::addColumn<QString>("noReplies");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("close");
        QTest::newRow("en") << QLocale::English << "Replies"
                            << "No replies yet"
                            << "Type a reply..."
                            << "Close";
        QTest::newRow("ru") << QLocale::Russian << QStringLiteral(u"Ответы")
                            << QStringLiteral(u"Ответов пока нет")
                            << QStringLiteral(u"Введите ответ...") << QStringLiteral(u"Закрыть");
    }
    void textsFollowTheLanguage()
    {
        QFETCH(QLocale::Language, language);
        QFETCH(QString, replies);
        QFETCH(QString, noReplies);
        QFETCH(QString, hint);
        QFETCH(QString, close);
        // Set on the parent before the dialog opens, so the dialog takes this language.
        window->setLocale(QLocale(language));
        // An empty unread list shows the list title together with the empty text.
        env->reply("GET", "/api/suggestions/my-unread", "[]");
        SuggestionThreadDialog *dialog = open(std::nullopt, false, true);
        QTRY_VERIFY(!dialog->isLoading());
        QCOMPARE(dialog->titleText(), replies);
        QCOMPARE(dialog->emptyLabel()->text(), noReplies);
        QCOMPARE(dialog->replyInput()->lineEdit()->placeholderText(), hint);
        QCOMPARE(dialog->replyInput()->lineEdit()->accessibleName(), hint);
        QCOMPARE(dialog->closeButton()->accessibleName(), close);

        // A language switch while open retranslates.
        window->setLocale(
            QLocale(language == QLocale::Russian ? QLocale::English : QLocale::Russian));
        // Checked with no wait, so the switch on the parent is picked up at once. Only a change is
        // checked, not the new words.
        QVERIFY(dialog->titleText() != replies);
        QVERIFY(dialog->emptyLabel()->text() != noReplies);
    }

    void everyControlIsNamedAndReachedByTab()
    {
        env->reply("GET", "/api/suggestions/my-unread",
                   array({suggestionJson("s1", "Dark mode"), suggestionJson("s2", "Export")}));
        // Two suggestions give a list, so the thread opened from the first card has a back button
        // to reach by Tab.
        scriptThread("s1");
        SuggestionThreadDialog *dialog = open(std::nullopt, false, true);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTRY_VERIFY(!dialog->isLoading());
        QVERIFY(clickVisible(dialog->cards()[0]));
        QTRY_VERIFY(!dialog->isLoading());

        // Walk the Tab chain once round from the close button.
        dialog->closeButton()->setFocus(Qt::TabFocusReason);
        QList<QWidget *> reached;
        // Ten steps at most, so a chain that never returns to a widget it has already reached
        // cannot loop forever. The walk stops at the first widget seen twice.
        for (int i = 0; i < 10; ++i) {
            QWidget *focus = QApplication::focusWidget();
            QVERIFY(focus);
            if (reached.contains(focus))
                break;
            reached.append(focus);
            // Every widget reached by Tab needs an accessible name. On failure the message names
            // the widget's class.
            QVERIFY2(!focus->accessibleName().isEmpty(), focus->metaObject()->className());
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        QVERIFY(reached.contains(dialog->backButton()));
        QVERIFY(reached.contains(dialog->replyInput()->lineEdit()));
        QVERIFY(reached.contains(dialog->sendButton()));
        QCOMPARE(dialog->backButton()->accessibleName(), QStringLiteral("Back"));
        QCOMPARE(dialog->sendButton()->accessibleName(), QStringLiteral("Send"));

        // Enter on a card opens its thread.
        QVERIFY(clickVisible(dialog->backButton()));
        SuggestionCard *card = dialog->cards()[1];
        // A card takes keyboard focus, and Return on it opens its thread just as a click does.
        card->setFocus(Qt::TabFocusReason);
        QTest::keyClick(card, Qt::Key_Return);
        QTRY_COMPARE(dialog->titleText(), QStringLiteral("Export"));
    }

    void showAdminThreadCompletesWhenClosed()
    {
        scriptThread();
        // The lambda runs when the task returned by showAdminThread finishes, which happens once
        // the dialog has closed.
        QCoro::connect(SuggestionThreadDialog::showAdminThread(
                           window.get(), *env->api, *theme,
                           suggestion(QStringLiteral("s1"), QStringLiteral("Idea"))),
                       this, [this] { closed = true; });
        auto *dialog = window->findChild<SuggestionThreadDialog *>();
        QVERIFY(dialog);
        QTRY_VERIFY(!dialog->isLoading());
        QVERIFY(dialog->isVisible());
        // At most 500 × 600 inside the window.
        QCOMPARE(dialog->width(), 500);
        QCOMPARE(dialog->height(), 600);
        QVERIFY(!closed);
        QVERIFY(clickVisible(dialog->closeButton()));
        QTRY_VERIFY(closed);
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QLocale::Language>("language");
        QTest::newRow("light-en") << false << QLocale::English;
        QTest::newRow("dark-en") << true << QLocale::English;
        QTest::newRow("light-ru") << false << QLocale::Russian;
        QTest::newRow("dark-ru") << true << QLocale::Russian;
    }
    void screenshots()
    {
        QFETCH(bool, dark);
        QFETCH(QLocale::Language, language);
        // The pictures are only taken when a directory is given. Otherwise the row is skipped.
        const QString dir = screenshotDir();
        if (dir.isEmpty())
            QSKIP("KARVO_SCREENSHOT_DIR is not set");
        theme->setDark(dark);
        window->setLocale(QLocale(language));
        QPalette pal = window->palette();
        // Paints the window in the theme's background, so the grab shows the themed backdrop
        // rather than the system colour.
        pal.setColor(QPalette::Window, theme->colors().windowBackground);
        window->setPalette(pal);
        window->setAutoFillBackground(true);
        // The data tag, such as "dark-ru", names this row's files.
        const QString name = QString::fromUtf8(QTest::currentDataTag());

        env->reply("GET", "/api/suggestions/my-unread",
                   array({suggestionJson("s1", "Dark mode for the calendar",
                                         "The calendar is too bright at night. It would be great "
                                         "to have a dark variant that follows the system, and "
                                         "maybe a schedule as well."),
                          suggestionJson("s2", "Export to CSV")}));
        env->reply("GET", "/api/suggestions/s1/replies",
                   array({replyJson("r1",
                                    "Thank you! We are working on it and will ship it in "
                                    "the next release.",
                                    true, true, "2025-03-05T09:07:00Z"),
                          replyJson("r2", "Great, thanks!", false, true, "2025-03-05T10:30:00Z"),
                          replyJson("r3", "It is out now — please try it.", true, true,
                                    "2025-03-12T18:45:00Z")}));
        // showUserReplies opens the dialog in unread mode. With two suggestions it starts on the
        // list.
        QCoro::connect(SuggestionThreadDialog::showUserReplies(window.get(), *env->api, *theme),
                       this, [this] { closed = true; });
        auto *dialog = window->findChild<SuggestionThreadDialog *>();
        QVERIFY(dialog);
        QTRY_VERIFY(!dialog->isLoading());
        window->grab().save(dir + QStringLiteral("/suggestion_thread_list_%1.png").arg(name));
        QVERIFY(clickVisible(dialog->cards()[0]));
        QTRY_VERIFY(!dialog->isLoading());
        dialog->replyInput()->setText(QStringLiteral("Works"));
        // Gives the dialog time to lay out and paint the typed text before the grab.
        QTest::qWait(300);
        window->grab().save(dir + QStringLiteral("/suggestion_thread_chat_%1.png").arg(name));
        // A typed reply makes closing ask first; the draft was only there for the picture.
        dialog->replyInput()->setText(QString());
        QVERIFY(clickVisible(dialog->closeButton()));
        QTRY_VERIFY(closed);

        // An empty thread in a narrow window.
        closed = false;
        // A narrow window, so the dialog is smaller than its 500 × 600 cap in this picture.
        window->resize(380, 640);
        env->reply("GET", "/api/suggestions/s2/replies", "[]");
        QCoro::connect(SuggestionThreadDialog::showAdminThread(
                           window.get(), *env->api, *theme,
                           suggestion(QStringLiteral("s2"), QStringLiteral("Export to CSV"))),
                       this, [this] { closed = true; });
        dialog = window->findChild<SuggestionThreadDialog *>();
        QVERIFY(dialog);
        QTRY_VERIFY(!dialog->isLoading());
        QTest::qWait(50);
        window->grab().save(dir + QStringLiteral("/suggestion_thread_empty_%1.png").arg(name));
        QVERIFY(clickVisible(dialog->closeButton()));
        QTRY_VERIFY(closed);
    }
};

// QTEST_MAIN creates the QApplication and runs every private slot in turn. The moc include is
// needed because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestSuggestionThreadDialog)
#include "test_suggestion_thread_dialog.moc"
