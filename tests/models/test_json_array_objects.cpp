/*
 * Checks jsonArrayObjects, which splits a JSON array of objects into views of the text of each
 * object. Accepted rows must give exactly the listed object texts, in order. Any text that is not
 * a well-formed array holding only objects must give nullopt. Braces, brackets and quotes inside
 * strings, escapes included, must not be taken for structure.
 */
#include "utils/json_array_objects.h"

#include <QTest>

using namespace karvo;

class TestJsonArrayObjects : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void arraysOfObjects_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArrayList>("objects");
        // Whitespace around the brackets is allowed, and an empty array gives an empty list, not
        // nullopt.
        QTest::newRow("empty") << QByteArray(" [ ] \n") << QByteArrayList{};
        // Each view runs from an object's opening brace to its closing brace and keeps the
        // whitespace inside it, but not the commas and spaces between objects.
        QTest::newRow("two with spaces")
            << QByteArray("\t[ {\"a\":1} ,\r\n{ \"b\" : [2, {\"c\":3}] } ]")
            << QByteArrayList{"{\"a\":1}", "{ \"b\" : [2, {\"c\":3}] }"};
        // Braces, brackets and escaped quotes inside strings do not end an object.
        QTest::newRow("brackets in strings")
            << QByteArray("[{\"t\":\"} ] {\"},{\"t\":\"say \\\"}\\\" \\\\\"},{\"u\":\"\\\\\\\\\"}]")
            << QByteArrayList{"{\"t\":\"} ] {\"}", "{\"t\":\"say \\\"}\\\" \\\\\"}",
                              "{\"u\":\"\\\\\\\\\"}"};
    }
    void arraysOfObjects()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArrayList, objects);
        const std::optional<QList<QByteArrayView>> found = jsonArrayObjects(text);
        QVERIFY(found);
        QByteArrayList texts;
        // The views point into text, so they are copied into byte arrays while text is still
        // alive.
        for (const QByteArrayView view : *found)
            texts.append(view.toByteArray());
        QCOMPARE(texts, objects);
    }

    // Anything else is left to a whole parse, which names the fault.
    void otherTexts_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty text") << QByteArray();
        QTest::newRow("object") << QByteArray("{\"a\":1}");
        // One element that is not an object is enough to reject the whole array.
        QTest::newRow("number element") << QByteArray("[{\"a\":1},2]");
        QTest::newRow("missing comma") << QByteArray("[{\"a\":1} {\"b\":2}]");
        QTest::newRow("trailing comma") << QByteArray("[{\"a\":1},]");
        QTest::newRow("text after the array") << QByteArray("[{\"a\":1}] x");
        QTest::newRow("unclosed object") << QByteArray("[{\"a\":{\"b\":1}]");
        // The "}]" sits inside the string, so it does not close anything, and the object is never
        // closed.
        QTest::newRow("unclosed string") << QByteArray("[{\"a\":\"}]\"]");
        QTest::newRow("unclosed array") << QByteArray("[{\"a\":1}");
    }
    void otherTexts()
    {
        QFETCH(QByteArray, text);
        QVERIFY(!jsonArrayObjects(text));
    }
};

QTEST_APPLESS_MAIN(TestJsonArrayObjects)
#include "test_json_array_objects.moc"
