// Feeds arbitrary bytes to the server's request-head reader. It may refuse a head (a status
// and a message); anything else (a crash, a sanitizer report) is a finding, and so is a
// head it takes that breaks the rules the connection then relies on.
// Seeds: seeds/request_head_fuzzer/, dictionary: request_head_fuzzer.dict (see scripts/fuzz).
#include "request_head.h"

#include <cstdint>
#include <cstdlib>

using karvo::server::ParsedHead;
using karvo::server::parseHead;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView text(reinterpret_cast<const char *>(data), qsizetype(size));
    const ParsedHead p = parseHead(text);
    // The same head reads the same way.
    check(parseHead(text).status == p.status);
    (void)p.head.accepts("gzip");
    if (p.status != 0) {
        check(p.status == 400 || p.status == 417 || p.status == 501);
        check(!p.error.isEmpty());
        check(!p.webSocket);
        return 0;
    }
    check(!p.head.method.isEmpty() && p.head.method.size() <= 16);
    for (const char c : p.head.method)
        check(c >= 'A' && c <= 'Z');
    check(p.head.target.startsWith('/'));
    check(p.bodyLength >= 0);
    // Only a head with its line ends is taken, and every field has a name.
    check(text.endsWith("\r\n"));
    for (const auto &[name, value] : p.head.fields)
        check(!name.isEmpty() && name == name.toLower());
    if (p.webSocket) {
        check(p.head.method == "GET" && !p.head.http10);
        check(p.bodyLength == 0);
    } else {
        check(p.head.count("host") == 1 || (p.head.http10 && !p.head.has("host")));
        check(p.head.count("authorization") <= 1);
        check(!p.head.has("transfer-encoding"));
    }
    return 0;
}
