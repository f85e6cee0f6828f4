#pragma once

#include "models/parse_error.h"
#include "utils/ordered_json.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace karvo {

struct Note {
    QString id;
    QString userId;
    QString subject; // empty when the server sends none
    QString text;
    std::optional<QString> color; // "#RRGGBB" from the note palette, or none
    QDateTime createdAt;
    QDateTime updatedAt;

    // Throws ParseError naming the key at fault.
    static Note fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    OrderedJson toOrderedJson() const;
    QByteArray toJsonBytes() const { return toOrderedJson().toJsonBytes(); }

    bool operator==(const Note &) const = default;
};

} // namespace karvo
