/*
 * Builds an error answer's body: one JSON object holding text under error.
 */
#include "json_writer.h"

namespace karvo::server {

QByteArray errorJson(const QString &text)
{
    JsonWriter w;
    w.beginObject().key("error").string(text).endObject();
    return w.take();
}

} // namespace karvo::server
