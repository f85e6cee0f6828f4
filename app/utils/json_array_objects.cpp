/*
 * Splits a JSON array of objects into the byte range of each object in one forward scan. The
 * cursor at is shared with skipSpace, which walks the brackets and commas. Inside each object a
 * depth count and a string flag find the closing brace, so braces in strings or escaped quotes do
 * not end it. Any other shape, any text after the array or an object that never closes gives
 * nullopt.
 */
#include "utils/json_array_objects.h"

namespace karvo {
namespace {

// Only JSON's four whitespace characters; any other character is left for the scan to reject.
bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

std::optional<QList<QByteArrayView>> jsonArrayObjects(QByteArrayView text)
{
    const qsizetype size = text.size();
    qsizetype at = 0;
    const auto skipSpace = [&] {
        while (at < size && isJsonSpace(text[at]))
            ++at;
    };
    QList<QByteArrayView> objects;
    skipSpace();
    if (at >= size || text[at] != '[')
        return std::nullopt;
    ++at;
    skipSpace();
    // An empty array gives an empty list, not nullopt, when nothing follows it.
    if (at < size && text[at] == ']') {
        ++at;
        skipSpace();
        return at == size ? std::optional(objects) : std::nullopt;
    }
    while (true) {
        if (at >= size || text[at] != '{')
            return std::nullopt;
        const qsizetype start = at;
        int depth = 0;
        bool inString = false;
        for (; at < size; ++at) {
            const char c = text[at];
            if (inString) {
                // Skipping the character after a backslash stops \" from ending the string.
                if (c == '\\')
                    ++at; // the escaped character, a quote among them
                else if (c == '"')
                    inString = false;
            } else if (c == '"') {
                inString = true;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                // Depth first rises on the object's own opening brace, so reaching zero again
                // means its close.
                if (--depth == 0)
                    break;
            }
        }
        if (at >= size)
            return std::nullopt; // the last object never closes
        // The slice keeps both outer braces and points into text, which must outlive the returned
        // list.
        ++at;
        objects.append(text.sliced(start, at - start));
        skipSpace();
        if (at >= size)
            return std::nullopt;
        if (text[at] == ']') {
            ++at;
            skipSpace();
            return at == size ? std::optional(objects) : std::nullopt;
        }
        // After a comma the loop requires another object, so a trailing comma fails.
        if (text[at] != ',')
            return std::nullopt;
        ++at;
        skipSpace();
    }
}

} // namespace karvo
