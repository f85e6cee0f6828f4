#pragma once

#include "models/parse_error.h"
#include "utils/ordered_json.h"

#include <QJsonObject>
#include <QString>

namespace karvo {

// Which reminders the server and the app issue for the account.
struct NotificationSettings {
    QString id;
    QString userId;
    bool before15min = true;
    bool before30min = true;
    bool before1hour = false;
    bool onDueDay = false;
    bool atExactTime = false;
    int repeatIntervalMinutes = 0; // 0: no repetition
    bool telegramEnabled = true;

    // Throws ParseError naming the key at fault.
    static NotificationSettings fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    OrderedJson toOrderedJson() const;
    QByteArray toJsonBytes() const { return toOrderedJson().toJsonBytes(); }

    bool operator==(const NotificationSettings &) const = default;
};

} // namespace karvo
