/*
 * Parses and checks an HTTP/1.x request head. readLines splits the text into CRLF lines, checks
 * the request line and each field's syntax, and fills a RequestHead with lower-cased field names.
 * parseHead then splits the target into a decoded path and a raw query and decides whether this is
 * a WebSocket upgrade. It applies the rules for Host, Authorization, Expect, Transfer-Encoding,
 * Connection and Content-Length, and returns the first failure through refused with its status.
 * RequestHead's lookups scan the fields in order and compare names exactly, so callers pass
 * lower-case names.
 */
#include "request_head.h"

#include <QUrl>

namespace karvo::server {

namespace {

// These are the characters allowed in an HTTP field name.
bool isTokenChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

// The weight of one Accept-Encoding element ("gzip;q=0.5"): 1 without one, 0 for a zero or
// unreadable one.
bool weightAboveZero(const QList<QByteArray> &parameters)
{
    // Element 0 is the coding itself and parameters start at 1; only the first q parameter counts.
    // "gzip;q=0" gives false, "gzip;level=1" gives true, and "gzip;q=x" gives false.
    for (qsizetype i = 1; i < parameters.size(); ++i) {
        const qsizetype equals = parameters[i].indexOf('=');
        if (equals < 0 || parameters[i].left(equals).trimmed().compare("q", Qt::CaseInsensitive))
            continue;
        bool ok = false;
        const double q = parameters[i].mid(equals + 1).trimmed().toDouble(&ok);
        return ok && q > 0;
    }
    return true;
}

// The head's lines into head; an error text, or an empty one.
QByteArray readLines(QByteArrayView text, RequestHead &head)
{
    // Each line must end in CRLF. Splitting on LF leaves an empty last element, which the next
    // step removes.
    if (!text.endsWith("\r\n"))
        return "Malformed request";
    QList<QByteArray> lines = text.toByteArray().split('\n');
    lines.removeLast(); // after the last line's LF
    // This allows the request line plus at most kMaxHeaderFields fields.
    if (lines.size() > kMaxHeaderFields + 1)
        return "Too many header fields";
    for (const QByteArray &line : lines) {
        if (!line.endsWith('\r'))
            return "Malformed request";
    }
    const QByteArray requestLine = lines[0].chopped(1);
    const QList<QByteArray> parts = requestLine.split(' ');
    // The method must be 1 to 16 upper-case ASCII letters.
    if (parts.size() != 3 || parts[0].isEmpty() || parts[0].size() > 16)
        return "Malformed request line";
    for (const char c : parts[0]) {
        if (c < 'A' || c > 'Z')
            return "Malformed request line";
    }
    if (parts[2] == "HTTP/1.0")
        head.http10 = true;
    else if (parts[2] != "HTTP/1.1")
        return "Unsupported HTTP version";
    if (!parts[1].startsWith('/'))
        return "Malformed request target";
    for (const char c : parts[1]) {
        // This rejects spaces, control bytes and any non-ASCII byte in the target.
        if (uchar(c) <= 0x20 || uchar(c) >= 0x7F)
            return "Malformed request target";
    }
    head.method = parts[0];
    head.target = parts[1];
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].chopped(1);
        const qsizetype colon = line.indexOf(':');
        // A colon at index 0 means an empty name, and -1 means no colon at all.
        if (colon <= 0)
            return "Malformed header field";
        const QByteArray name = line.left(colon);
        for (const char c : name) {
            if (!isTokenChar(c))
                return "Malformed header field";
        }
        // Surrounding whitespace is trimmed, and tabs inside the value are allowed.
        const QByteArray value = line.mid(colon + 1).trimmed();
        for (const char c : value) {
            if ((uchar(c) < 0x20 && c != '\t') || c == 0x7F)
                return "Malformed header field";
        }
        head.fields.append({name.toLower(), value});
    }
    return {};
}

ParsedHead refused(ParsedHead p, int status, const char *error)
{
    p.status = status;
    p.error = error;
    return p;
}

} // namespace

QByteArray RequestHead::value(QByteArrayView name) const
{
    for (const auto &[n, v] : fields) {
        // The name is compared exactly, so it must be given in lower case.
        if (n == name)
            return v;
    }
    return {};
}

qsizetype RequestHead::count(QByteArrayView name) const
{
    qsizetype n = 0;
    for (const auto &f : fields)
        n += f.first == name ? 1 : 0;
    return n;
}

bool RequestHead::listHas(QByteArrayView name, QByteArrayView token) const
{
    for (const auto &[n, v] : fields) {
        if (n != name)
            continue;
        for (const QByteArray &part : v.split(',')) {
            if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

bool RequestHead::accepts(QByteArrayView coding) const
{
    // A named coding wins over "*", whatever their order.
    int named = -1, any = -1;
    for (const auto &[n, v] : fields) {
        if (n != "accept-encoding")
            continue;
        for (const QByteArray &element : v.split(',')) {
            const QList<QByteArray> parameters = element.split(';');
            const QByteArray name = parameters.first().trimmed();
            const int weight = weightAboveZero(parameters) ? 1 : 0;
            if (name.compare(coding, Qt::CaseInsensitive) == 0)
                named = named == 0 ? 0 : weight;
            else if (name == "*")
                any = any == 0 ? 0 : weight;
        }
    }
    // -1 means the coding was never mentioned, so with no Accept-Encoding at all both stay -1 and
    // the result is false.
    return named >= 0 ? named == 1 : any == 1;
}

ParsedHead parseHead(QByteArrayView text)
{
    ParsedHead p;
    RequestHead &head = p.head;
    if (const QByteArray error = readLines(text, head); !error.isEmpty())
        return refused(std::move(p), 400, error.constData());
    const qsizetype question = head.target.indexOf('?');
    // Only the path is percent-decoded; the query is kept as sent.
    p.path = QUrl::fromPercentEncoding(question < 0 ? head.target : head.target.left(question));
    p.query = question < 0 ? QByteArray() : head.target.mid(question + 1);

    // Either an Upgrade field or "upgrade" listed in Connection makes the request an upgrade
    // attempt, at any path.
    const bool upgrade = head.has("upgrade") || head.listHas("connection", "upgrade");
    if (p.path == QLatin1String("/ws") && upgrade) {
        // The head must be a bodiless HTTP/1.1 GET that names websocket in Upgrade, lists upgrade
        // in Connection, and carries both Sec-WebSocket fields.
        const bool valid = head.method == "GET" &&
                           head.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0 &&
                           head.listHas("connection", "upgrade") && head.has("sec-websocket-key") &&
                           head.has("sec-websocket-version") && !head.has("content-length") &&
                           !head.has("transfer-encoding") && !head.http10;
        if (!valid)
            return refused(std::move(p), 400, "Malformed WebSocket upgrade");
        p.webSocket = true;
        return p;
    }
    if (upgrade)
        return refused(std::move(p), 400, "Upgrade is only possible at /ws");

    // Two of these would be read one way here and another way by a proxy in front.
    if ((!head.http10 && head.count("host") != 1) || head.count("host") > 1)
        return refused(std::move(p), 400, "Exactly one Host header is required");
    // A single Authorization field is allowed, and so is none.
    if (head.count("authorization") > 1)
        return refused(std::move(p), 400, "Duplicate Authorization header");
    // An absent Expect reads as empty, so expectsContinue stays false and the next check passes.
    p.expectsContinue = head.value("expect").compare("100-continue", Qt::CaseInsensitive) == 0;
    if (head.has("expect") && !p.expectsContinue)
        return refused(std::move(p), 417, "Unsupported expectation");
    if (head.has("transfer-encoding"))
        return refused(std::move(p), 501,
                       "Transfer-Encoding is not supported; send Content-Length");
    // HTTP/1.0 closes by default unless it asks for keep-alive; HTTP/1.1 stays open unless it asks
    // to close.
    p.keepAlive = head.http10 ? head.listHas("connection", "keep-alive")
                              : !head.listHas("connection", "close");
    QByteArray length;
    for (const auto &[n, v] : head.fields) {
        if (n != "content-length")
            continue;
        // Repeated Content-Length fields pass only when they are identical, so "5" twice is
        // accepted and "5" with "6" is refused. A comma inside one value fails the digit check. At
        // most 18 digits always fits in qint64.
        bool ok = !v.isEmpty() && v.size() <= 18 && (length.isNull() || v == length);
        for (const char c : v)
            ok = ok && c >= '0' && c <= '9';
        if (!ok)
            return refused(std::move(p), 400, "Malformed Content-Length");
        length = v;
    }
    // Without any Content-Length the body length is 0.
    p.bodyLength = length.isNull() ? 0 : length.toLongLong();
    return p;
}

} // namespace karvo::server
