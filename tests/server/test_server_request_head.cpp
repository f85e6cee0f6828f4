// The request head's reader on its own: what it refuses, and what it reads from a good head.
#include "request_head.h"

#include <QTest>

using namespace karvo::server;

namespace {

// A head as a client sends it, each line ended with CRLF (the empty last line left out).
QByteArray head(std::initializer_list<QByteArray> lines)
{
    QByteArray out;
    // The good-head tests get status 0 from heads built here, so parseHead reads a head that does
    // not end with the empty line.
    for (const QByteArray &line : lines)
        out += line + "\r\n";
    return out;
}

} // namespace

class TestServerRequestHead : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a head text with the exact status and error bytes parseHead must report.
    void malformedHeadsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("error");
        const QByteArray get = "GET /api/tasks HTTP/1.1";
        const QByteArray host = "Host: localhost";
        // Empty text, text with no CRLF, and a bare LF all get the general message rather than a
        // line-level one.
        QTest::newRow("nothing") << QByteArray() << 400 << QByteArray("Malformed request");
        QTest::newRow("no line end")
            << QByteArray("GET / HTTP/1.1") << 400 << QByteArray("Malformed request");
        // A lone LF is refused even though a proper CRLF follows it later; the head is not read
        // loosely.
        QTest::newRow("bare LF") << QByteArray("GET / HTTP/1.1\nHost: a\r\n") << 400
                                 << QByteArray("Malformed request");
        QTest::newRow("empty request line")
            << head({""}) << 400 << QByteArray("Malformed request line");
        // The request line needs exactly one space between its three parts; a doubled space is
        // refused.
        QTest::newRow("two spaces")
            << head({"GET  / HTTP/1.1", host}) << 400 << QByteArray("Malformed request line");
        QTest::newRow("lower-case method")
            << head({"get / HTTP/1.1", host}) << 400 << QByteArray("Malformed request line");
        // All 17 letters are valid upper-case letters, so this row is refused because of its
        // length alone.
        QTest::newRow("method of 17 letters") << head({"ABCDEFGHIJKLMNOPQ / HTTP/1.1", host}) << 400
                                              << QByteArray("Malformed request line");
        // A well-formed version that is not supported gets its own message, not the request-line
        // message.
        QTest::newRow("HTTP/2.0") << head({"GET / HTTP/2.0", host}) << 400
                                  << QByteArray("Unsupported HTTP version");
        // Only targets that start with a slash are read; absolute-form and targets with control or
        // non-ASCII bytes are refused.
        QTest::newRow("absolute target") << head({"GET http://a/ HTTP/1.1", host}) << 400
                                         << QByteArray("Malformed request target");
        QTest::newRow("control in target")
            << head({"GET /a\x7f HTTP/1.1", host}) << 400 << QByteArray("Malformed request target");
        QTest::newRow("non-ASCII target") << head({"GET /\xc3\xa9 HTTP/1.1", host}) << 400
                                          << QByteArray("Malformed request target");
        // The field rows cover a missing colon, a space before the colon, a folded continuation
        // line, an empty line before the end, and a control byte in a value.
        QTest::newRow("field without colon")
            << head({get, "Host localhost"}) << 400 << QByteArray("Malformed header field");
        QTest::newRow("space before colon")
            << head({get, "Host : localhost"}) << 400 << QByteArray("Malformed header field");
        QTest::newRow("folded line")
            << head({get, host, " continued"}) << 400 << QByteArray("Malformed header field");
        QTest::newRow("empty line inside")
            << head({get, "", host}) << 400 << QByteArray("Malformed header field");
        QTest::newRow("control in value")
            << head({get, host, "X-A: a\x01"}) << 400 << QByteArray("Malformed header field");
        // Host plus kMaxHeaderFields extra X- fields makes one field more than the limit; for
        // example, a limit of N gives N + 1 fields.
        QList<QByteArray> many{get, host};
        for (int i = 0; i < kMaxHeaderFields; ++i)
            many.append("X-" + QByteArray::number(i) + ": a");
        // Built by hand because head takes an initializer_list, not a QList.
        QByteArray manyText;
        for (const QByteArray &line : many)
            manyText += line + "\r\n";
        QTest::newRow("too many fields") << manyText << 400 << QByteArray("Too many header fields");
        // Host must appear exactly once. Names match in any case (so "host: other" counts), and a
        // doubled Host is refused under HTTP/1.0 too.
        QTest::newRow("no Host") << head({get}) << 400
                                 << QByteArray("Exactly one Host header is required");
        QTest::newRow("two Host") << head({get, host, "host: other"}) << 400
                                  << QByteArray("Exactly one Host header is required");
        QTest::newRow("two Host in HTTP/1.0") << head({"GET / HTTP/1.0", host, host}) << 400
                                              << QByteArray("Exactly one Host header is required");
        // Two Authorization fields are refused, so no token is ever chosen from two.
        QTest::newRow("two Authorization")
            << head({get, host, "Authorization: Bearer a", "Authorization: Bearer b"}) << 400
            << QByteArray("Duplicate Authorization header");
        // Any expectation other than 100-continue answers 417.
        QTest::newRow("unknown expectation")
            << head({get, host, "Expect: 200-ok"}) << 417 << QByteArray("Unsupported expectation");
        // A chunked body answers 501, and the message asks for Content-Length instead.
        QTest::newRow("chunked") << head({get, host, "Transfer-Encoding: chunked"}) << 501
                                 << QByteArray(
                                        "Transfer-Encoding is not supported; send Content-Length");
        // Only plain decimal digits are read. A sign, a list, an empty value and hex are all
        // refused, and so are 19 nines, which exceed the largest signed 64-bit value.
        for (const QByteArray &length : {QByteArray("-1"), QByteArray("+5"), QByteArray("1, 2"),
                                         QByteArray(""), QByteArray("0x10"), QByteArray(19, '9')}) {
            // addRow puts each value into its row's name.
            QTest::addRow("Content-Length \"%s\"", length.constData())
                << head({get, host, "Content-Length: " + length}) << 400
                << QByteArray("Malformed Content-Length");
        }
        // Two values that differ are refused; two equal values are accepted in goodHeadsAreRead.
        QTest::newRow("two Content-Length that differ")
            << head({get, host, "Content-Length: 5", "Content-Length: 6"}) << 400
            << QByteArray("Malformed Content-Length");
        // Upgrade fields on any path other than /ws are refused.
        QTest::newRow("upgrade away from /ws")
            << head({get, host, "Upgrade: websocket", "Connection: Upgrade"}) << 400
            << QByteArray("Upgrade is only possible at /ws");
        // A complete set of upgrade fields. Each ws row changes only the request line or adds one
        // field, so each row is refused for a single reason.
        const QList<QByteArray> upgrade{"Host: localhost", "Upgrade: websocket",
                                        "Connection: Upgrade", "Sec-WebSocket-Key: a",
                                        "Sec-WebSocket-Version: 13"};
        // Builds the text directly because upgrade + extra is a QList, which head does not take.
        const auto ws = [&](const QByteArray &requestLine, const QList<QByteArray> &extra) {
            QByteArray out = requestLine + "\r\n";
            for (const QByteArray &line : upgrade + extra)
                out += line + "\r\n";
            return out;
        };
        // An upgrade must be a GET in HTTP/1.1 with no body.
        QTest::newRow("WebSocket by POST")
            << ws("POST /ws HTTP/1.1", {}) << 400 << QByteArray("Malformed WebSocket upgrade");
        QTest::newRow("WebSocket in HTTP/1.0")
            << ws("GET /ws HTTP/1.0", {}) << 400 << QByteArray("Malformed WebSocket upgrade");
        QTest::newRow("WebSocket with a body") << ws("GET /ws HTTP/1.1", {"Content-Length: 1"})
                                               << 400 << QByteArray("Malformed WebSocket upgrade");
    }
    // Every refused head must also leave webSocket false, so a refusal is never taken as an
    // upgrade.
    void malformedHeadsAreRefused()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, status);
        QFETCH(QByteArray, error);
        const ParsedHead p = parseHead(text);
        QCOMPARE(p.status, status);
        QCOMPARE(p.error, error);
        QVERIFY(!p.webSocket);
    }

    // This one head tests several rules at once: header names in any case, percent-decoding of the
    // path, the raw query, equal duplicate Content-Length fields, Expect matched in any case, and
    // close among the Connection tokens.
    void goodHeadsAreRead()
    {
        const ParsedHead p = parseHead(
            head({"PUT /api/tasks/a%20b?x=1&y=2 HTTP/1.1", "HOST: localhost", "Content-Length: 12",
                  "content-length: 12", "Expect: 100-Continue", "Connection: keep-alive, close"}));
        QCOMPARE(p.status, 0);
        QCOMPARE(p.head.method, QByteArray("PUT"));
        // %20 is decoded in the path, while the query stays as raw bytes.
        QCOMPARE(p.path, QString("/api/tasks/a b"));
        QCOMPARE(p.query, QByteArray("x=1&y=2"));
        // value finds the field sent as "HOST" by its lower-case name.
        QCOMPARE(p.head.value("host"), QByteArray("localhost"));
        QCOMPARE(p.bodyLength, 12);
        QVERIFY(p.expectsContinue);
        // close in the token list ends keep-alive, even though keep-alive is named too.
        QVERIFY(!p.keepAlive);

        // HTTP/1.0 needs no Host and closes by default; Keep-Alive in any case turns keep-alive
        // on.
        const ParsedHead old = parseHead(head({"GET / HTTP/1.0"}));
        QCOMPARE(old.status, 0);
        QVERIFY(!old.keepAlive);
        QVERIFY(parseHead(head({"GET / HTTP/1.0", "Connection: Keep-Alive"})).keepAlive);

        // Upgrade and Connection tokens match in any case, and Upgrade may be one of several
        // Connection tokens.
        const ParsedHead ws =
            parseHead(head({"GET /ws?token=t HTTP/1.1", "Host: localhost", "Upgrade: WebSocket",
                            "Connection: keep-alive, Upgrade", "Sec-WebSocket-Key: a",
                            "Sec-WebSocket-Version: 13"}));
        QCOMPARE(ws.status, 0);
        QVERIFY(ws.webSocket);
        // The query is kept for the socket, here token=t.
        QCOMPARE(ws.query, QByteArray("token=t"));
    }

    // The rows follow these rules: a zero weight refuses, even with spaces, upper case or trailing
    // zeros; an unreadable weight refuses; * grants gzip unless gzip itself is refused, in either
    // order; a named gzip wins over a refused *; x-gzip is not gzip.
    void acceptEncoding_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<bool>("gzip");
        QTest::newRow("absent") << QByteArray() << false;
        QTest::newRow("gzip") << QByteArray("gzip") << true;
        QTest::newRow("among others") << QByteArray("br, GZIP;q=0.5") << true;
        QTest::newRow("q=0") << QByteArray("gzip;q=0") << false;
        QTest::newRow("q=0.000 with spaces") << QByteArray("gzip ; Q = 0.000") << false;
        QTest::newRow("unreadable weight") << QByteArray("gzip;q=x") << false;
        QTest::newRow("any") << QByteArray("*") << true;
        QTest::newRow("any but gzip") << QByteArray("*, gzip;q=0") << false;
        QTest::newRow("gzip refused before any") << QByteArray("gzip;q=0, *") << false;
        QTest::newRow("any refused, gzip named") << QByteArray("*;q=0, gzip") << true;
        QTest::newRow("another coding only") << QByteArray("identity, x-gzip") << false;
    }
    void acceptEncoding()
    {
        QFETCH(QByteArray, field);
        QFETCH(bool, gzip);
        QList<QByteArray> lines{"GET / HTTP/1.1", "Host: localhost"};
        // A null field means no Accept-Encoding line at all, which differs from an empty value.
        if (!field.isNull())
            lines.append("Accept-Encoding: " + field);
        QByteArray text;
        for (const QByteArray &line : lines)
            text += line + "\r\n";
        const ParsedHead p = parseHead(text);
        QCOMPARE(p.status, 0);
        QCOMPARE(p.head.accepts("gzip"), gzip);
    }
};

QTEST_GUILESS_MAIN(TestServerRequestHead)
#include "test_server_request_head.moc"
