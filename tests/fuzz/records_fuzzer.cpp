// Feeds arbitrary JSON to every record decoder. A decoder may refuse input with ParseError;
// anything else (a crash, a sanitizer report, another exception) is a finding. Whatever
// decodes must also encode, and a task, category, account, note or settings record must
// decode again from its own JSON.
#include "models/category.h"
#include "models/note.h"
#include "models/notification_settings.h"
#include "models/suggestion.h"
#include "models/suggestion_reply.h"
#include "models/task.h"
#include "models/user.h"
#include "utils/category_utils.h"
#include "utils/iso_date.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdint>
#include <cstdlib>

namespace {

template <typename Record> void roundTrip(const QJsonObject &json)
{
    Record record;
    try {
        record = Record::fromJson(json);
    } catch (const karvo::ParseError &) {
        return;
    }
    // Our own output must always read back.
    const QJsonObject written = record.toJson();
    (void)record.toJsonBytes();
    try {
        Record::fromJson(written);
    } catch (const karvo::ParseError &) {
        std::abort();
    }
}

template <typename Record> void decodeOnly(const QJsonObject &json)
{
    try {
        Record::fromJson(json);
    } catch (const karvo::ParseError &) {
    }
}

void feed(const QJsonObject &json)
{
    roundTrip<karvo::Task>(json);
    roundTrip<karvo::TaskCategory>(json);
    roundTrip<karvo::User>(json);
    roundTrip<karvo::Note>(json);
    roundTrip<karvo::NotificationSettings>(json);
    decodeOnly<karvo::ChecklistItem>(json);
    decodeOnly<karvo::Suggestion>(json);
    decodeOnly<karvo::SuggestionReply>(json);

    const karvo::AppLocalizations &ru = karvo::lookupAppLocalizations(QStringLiteral("ru"));
    try {
        const karvo::TaskCategory category = karvo::TaskCategory::fromJson(json);
        (void)karvo::resolveCatName(&category, ru);
        (void)karvo::categoryIcon(category.iconName);
    } catch (const karvo::ParseError &) {
    }
    // Date-time texts anywhere in the object go through the ISO reader on their own too.
    for (auto it = json.begin(); it != json.end(); ++it) {
        if (it.value().isString()) {
            if (const auto parsed = karvo::tryParseIsoDateTime(it.value().toString()))
                (void)karvo::formatIsoDateTime(*parsed);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonDocument doc = QJsonDocument::fromJson(
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (doc.isObject()) {
        feed(doc.object());
    } else if (doc.isArray()) {
        for (const QJsonValue &element : doc.array()) {
            if (element.isObject())
                feed(element.toObject());
        }
    }
    return 0;
}
