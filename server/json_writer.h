#pragma once

#include "common/json_writer.h"

#include <QByteArray>
#include <QString>

namespace karvo::server {

using karvo::JsonWriter;

// {"error": text}
QByteArray errorJson(const QString &text);

} // namespace karvo::server
