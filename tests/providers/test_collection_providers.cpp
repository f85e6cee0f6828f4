/*
 * Exercises CategoryProvider and NoteProvider against the fake server and sync hub held by
 * ProviderEnv. Each test first registers the server's answer with env->reply or env->server.on,
 * then drives a provider coroutine to completion with run. It then checks the resulting list
 * order, field values and the number of changed signals seen by a QSignalSpy. Websocket traffic is
 * simulated by calling _onWsEvent directly, which shows how pushed records merge with those from
 * the provider's own requests. Every test slot gets a fresh environment and fresh providers from
 * init, and cleanup destroys the providers before the environment.
 */
#include "provider_env.h"
#include "providers/category_provider.h"
#include "providers/note_provider.h"

#include <QSignalSpy>
#include <QTest>

using namespace karvo;
using namespace karvo::test;

namespace {

// Collects the id of each record in list order, so one QCOMPARE checks both membership and
// ordering; T only needs an id member that can be streamed into a QStringList.
template <typename T> QStringList ids(const QList<T> &records)
{
    QStringList out;
    for (const T &r : records)
        out << r.id;
    return out;
}

// Builds the smallest field object that the create and update calls are given here, holding only a
// name.
OrderedJson nameFields(const QString &name)
{
    OrderedJson fields = OrderedJson::object();
    fields.insert("name", name);
    return fields;
}

} // namespace

class TestCollectionProviders : public QObject {
    Q_OBJECT

    std::unique_ptr<ProviderEnv> env;
    // Both providers are built on env's api and sync, so they must go before env; cleanup resets
    // them in that order.
    std::unique_ptr<CategoryProvider> categories;
    std::unique_ptr<NoteProvider> notes;

    void loadCategories(std::initializer_list<QJsonObject> list)
    {
        // The GET answer must be registered before the load starts, so that the request finds it
        // on the fake server.
        env->reply("GET", "/api/categories", json(list));
        run(categories->loadCategories());
    }
    void loadNotes(std::initializer_list<QJsonObject> list)
    {
        env->reply("GET", "/api/notes", json(list));
        run(notes->loadNotes());
    }

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<ProviderEnv>();
        // QVERIFY stops the slot here if the environment cannot start, so no provider is built.
        QVERIFY(env->start());
        categories = std::make_unique<CategoryProvider>(*env->api, *env->sync);
        notes = std::make_unique<NoteProvider>(*env->api, *env->sync);
    }
    void cleanup()
    {
        notes.reset();
        categories.reset();
        env.reset();
    }

    void categoryChanges()
    {
        // The spy is attached before the first load, so the load's own changed signals count too:
        // two of them, as checked below.
        QSignalSpy changed(categories.get(), &CategoryProvider::changed);
        loadCategories({categoryJson("c2", "Home"), categoryJson("c1", "Work")});
        QCOMPARE(ids(categories->categories()), (QStringList{"c2", "c1"})); // server order kept
        QCOMPARE(changed.size(), 2);

        env->reply("POST", "/api/categories", json(categoryJson("c3", "Sport")));
        run(categories->createCategory(nameFields("Sport")));
        run(categories->createCategory(nameFields("Sport"))); // same id answered: no copy
        QCOMPARE(ids(categories->categories()), (QStringList{"c2", "c1", "c3"}));

        env->reply("PUT", "/api/categories/c2", json(categoryJson("c2", "House")));
        run(categories->updateCategory("c2", nameFields("House")));
        // An update replaces the record in place: c2 keeps its first position and takes the name
        // from the server's answer.
        QCOMPARE(ids(categories->categories()), (QStringList{"c2", "c1", "c3"}));
        QCOMPARE(categories->categories()[0].name, QString("House"));

        env->reply("DELETE", "/api/categories/c1", "");
        run(categories->deleteCategory("c1"));
        QCOMPARE(ids(categories->categories()), (QStringList{"c2", "c3"}));
        // From 2 after the load, the two creates, the update and the delete together bring the
        // count to 6.
        QCOMPARE(changed.size(), 6);

        QCOMPARE(categories->getById(QString("c3"))->name, QString("Sport"));
        QVERIFY(!categories->getById(QString("c1")));
        // getById takes an optional id; an empty one yields no record, as an unknown id does.
        QVERIFY(!categories->getById(std::nullopt));
    }

    void failedCategoryChangesAreQuiet_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("create") << "create";
        QTest::newRow("update") << "update";
        QTest::newRow("delete") << "delete";
    }
    void failedCategoryChangesAreQuiet()
    {
        QFETCH(QString, operation);
        loadCategories({categoryJson("c1", "Work")});
        // Each mutation meets its own failure: the create's connection is dropped, the update gets
        // a 500 and the delete a 404.
        env->server.on("POST", "/api/categories",
                       FakeResponse::withAction(FakeResponse::Action::Drop));
        env->reply("PUT", "/api/categories/c1", "{}", 500);
        env->reply("DELETE", "/api/categories/c1", "{}", 404);
        // The spy starts after the initial load, so any signal counted here could only come from
        // the failed call.
        QSignalSpy changed(categories.get(), &CategoryProvider::changed);

        if (operation == "create")
            run(categories->createCategory(nameFields("x")));
        else if (operation == "update")
            run(categories->updateCategory("c1", nameFields("x")));
        else
            run(categories->deleteCategory("c1"));

        QCOMPARE(changed.size(), 0);
        QCOMPARE(ids(categories->categories()), QStringList{"c1"});
        // The name check shows that a failed update left the stored record untouched, not just its
        // id.
        QCOMPARE(categories->categories()[0].name, QString("Work"));
    }

    void failedCategoryLoadKeepsTheList()
    {
        loadCategories({categoryJson("c1", "Work")});
        QSignalSpy changed(categories.get(), &CategoryProvider::changed);
        env->reply("GET", "/api/categories", "{}", 500);
        run(categories->loadCategories());
        QCOMPARE(ids(categories->categories()), QStringList{"c1"});
        // A 500 on reload keeps the previous list, yet changed still fires twice, the same count a
        // successful load gives in categoryChanges.
        QCOMPARE(changed.size(), 2);
    }

    void categoryEvents()
    {
        loadCategories({categoryJson("c1", "Work")});
        QSignalSpy changed(categories.get(), &CategoryProvider::changed);

        categories->_onWsEvent("category_updated", categoryJson("c2", "New"));
        // category_updated appends an unknown id at the end; the repeated event finds c2 already
        // present and adds no copy.
        categories->_onWsEvent("category_updated", categoryJson("c2", "New"));
        QCOMPARE(ids(categories->categories()), (QStringList{"c1", "c2"}));
        // For a known id the same event replaces the record in place, keeping its position.
        categories->_onWsEvent("category_updated", categoryJson("c1", "Renamed"));
        QCOMPARE(ids(categories->categories()), (QStringList{"c1", "c2"}));
        QCOMPARE(categories->categories()[0].name, QString("Renamed"));

        // A payload with deleted set to true needs no other fields and removes the record.
        categories->_onWsEvent("category_updated", {{"id", "c1"}, {"deleted", true}});
        QCOMPARE(ids(categories->categories()), QStringList{"c2"});
        // The four events above leave the count at 4.
        QCOMPARE(changed.size(), 4);

        // "deleted": false is a full category; without its fields it does not decode.
        QVERIFY_THROWS_EXCEPTION(
            ParseError,
            categories->_onWsEvent("category_updated", {{"id", "c2"}, {"deleted", false}}));
        // Only the JSON value true deletes.
        QVERIFY_THROWS_EXCEPTION(
            ParseError,
            categories->_onWsEvent("category_updated", {{"id", "c2"}, {"deleted", "true"}}));
        // An event name the category provider does not handle is ignored: the list and the count
        // stay as they were.
        categories->_onWsEvent("task_created", {{"id", "c2"}});
        QCOMPARE(ids(categories->categories()), QStringList{"c2"});
        QCOMPARE(changed.size(), 4);
    }

    void noteChanges()
    {
        QSignalSpy changed(notes.get(), &NoteProvider::changed);
        loadNotes({noteJson("n1", "one"), noteJson("n2", "two")});
        // Loading notes also fires changed twice.
        QCOMPARE(changed.size(), 2);

        env->reply("POST", "/api/notes", json(noteJson("n3", "three")));
        run(notes->createNote("three", std::nullopt, ""));
        // Unlike categories, a created note goes to the front of the list, before the loaded ones.
        QCOMPARE(ids(notes->notes()), (QStringList{"n3", "n1", "n2"}));
        // The POST body carries the note text under the key text.
        QCOMPARE(env->requestsTo("POST", "/api/notes")[0].jsonBody().value("text").toString(),
                 QString("three"));

        env->reply("PUT", "/api/notes/n1", json(noteJson("n1", "changed")));
        run(notes->updateNote("n1", "changed", std::nullopt, ""));
        QCOMPARE(ids(notes->notes()), (QStringList{"n3", "n1", "n2"}));
        // Index 1 is still n1, so the update kept the note's position.
        QCOMPARE(notes->notes()[1].text, QString("changed"));

        env->reply("DELETE", "/api/notes/n2", "");
        run(notes->deleteNote("n2"));
        QCOMPARE(ids(notes->notes()), (QStringList{"n3", "n1"}));
        // From 2 after the load, create, update and delete bring the count to 5.
        QCOMPARE(changed.size(), 5);
    }

    void createdNoteAndItsEventLeaveOneCopyAtTheFront()
    {
        loadNotes({noteJson("n1", "one")});
        env->reply("POST", "/api/notes", json(noteJson("n2", "two")));
        run(notes->createNote("two", QString("#FFF59D"), "s"));
        // The spy starts after the create, so it sees only what the echoed event does.
        QSignalSpy changed(notes.get(), &NoteProvider::changed);
        notes->_onWsEvent("note_created", noteJson("n2", "two"));
        // The note_created event for n2, already added by the create, neither copies nor moves it
        // and fires no changed.
        QCOMPARE(ids(notes->notes()), (QStringList{"n2", "n1"}));
        QCOMPARE(changed.size(), 0);

        // And the other way round: the event first, then the server's answer.
        notes->_onWsEvent("note_created", noteJson("n3", "three"));
        env->reply("POST", "/api/notes", json(noteJson("n3", "three")));
        run(notes->createNote("three", std::nullopt, ""));
        QCOMPARE(ids(notes->notes()), (QStringList{"n3", "n2", "n1"}));
        // Across the event and the create that follows it, only one changed fires, and n3 appears
        // once at the front.
        QCOMPARE(changed.size(), 1);
    }

    void noteEvents()
    {
        loadNotes({noteJson("n1", "one"), noteJson("n2", "two")});
        QSignalSpy changed(notes.get(), &NoteProvider::changed);

        // note_updated for an id not in the list is dropped rather than inserted, unlike
        // category_updated.
        notes->_onWsEvent("note_updated", noteJson("zz", "never loaded"));
        QCOMPARE(changed.size(), 0);
        QCOMPARE(ids(notes->notes()), (QStringList{"n1", "n2"}));

        notes->_onWsEvent("note_updated", noteJson("n2", "edited"));
        QCOMPARE(notes->notes()[1].text, QString("edited"));
        // note_deleted needs only the id.
        notes->_onWsEvent("note_deleted", {{"id", "n1"}});
        QCOMPARE(ids(notes->notes()), QStringList{"n2"});
        QCOMPARE(changed.size(), 2);

        // An event meant for categories is ignored by the note provider, even though its payload
        // decodes as a note.
        notes->_onWsEvent("category_updated", noteJson("n9", "x"));
        QCOMPARE(changed.size(), 2);
        // note_created with only an id throws ParseError instead of inserting a partial note.
        QVERIFY_THROWS_EXCEPTION(ParseError, notes->_onWsEvent("note_created", {{"id", "n5"}}));
    }

    void failedNoteChangesAreQuiet()
    {
        loadNotes({noteJson("n1", "one")});
        // Create fails by a dropped connection, and update and delete by 500 answers; all three
        // run after the spy starts.
        env->server.on("POST", "/api/notes", FakeResponse::withAction(FakeResponse::Action::Drop));
        env->reply("PUT", "/api/notes/n1", "{}", 500);
        env->reply("DELETE", "/api/notes/n1", "{}", 500);
        QSignalSpy changed(notes.get(), &NoteProvider::changed);
        run(notes->createNote("x", std::nullopt, ""));
        run(notes->updateNote("n1", "x", std::nullopt, ""));
        run(notes->deleteNote("n1"));
        QCOMPARE(changed.size(), 0);
        QCOMPARE(ids(notes->notes()), QStringList{"n1"});
        QCOMPARE(notes->notes()[0].text, QString("one"));
    }

    void offlineNoteLoadKeepsTheNotes()
    {
        loadNotes({noteJson("n1", "one")});
        env->server.on("GET", "/api/notes", FakeResponse::withAction(FakeResponse::Action::Drop));
        QSignalSpy changed(notes.get(), &NoteProvider::changed);
        // The load is started but not yet run, so isLoading can be checked while the dropped
        // request is still pending.
        auto load = notes->loadNotes();
        QVERIFY(notes->isLoading());
        run(std::move(load));
        QVERIFY(!notes->isLoading());
        QCOMPARE(ids(notes->notes()), QStringList{"n1"});
        // After the dropped request the old note stays, and changed fires twice, as for a
        // successful load.
        QCOMPARE(changed.size(), 2);
    }

    void listenersLeaveWithDispose()
    {
        // With both providers built, sync holds two listeners; disposing both takes the count to
        // zero.
        QCOMPARE(env->sync->listenerCount(), 2);
        categories->dispose();
        notes->dispose();
        QCOMPARE(env->sync->listenerCount(), 0);
    }
};

// Runs the slots with a QCoreApplication, so no GUI is needed; the moc include supplies the
// Q_OBJECT code for a class defined in a .cpp file.
QTEST_GUILESS_MAIN(TestCollectionProviders)
#include "test_collection_providers.moc"
