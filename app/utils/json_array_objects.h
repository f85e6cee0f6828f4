#pragma once

#include <QByteArrayView>
#include <QList>

#include <optional>

namespace karvo {

// The text of each element of a JSON array whose elements are all objects, found without
// parsing them, so that each can be parsed on its own and a long list never exists as one
// parsed document beside its text and its records. nullopt when the text is not an array of
// objects (or not JSON at all): the caller then parses it whole, which tells what is wrong.
// What lies inside each object is not checked here; its own parse does that.
std::optional<QList<QByteArrayView>> jsonArrayObjects(QByteArrayView text);

} // namespace karvo
