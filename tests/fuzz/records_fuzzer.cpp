// Feeds arbitrary JSON to every record decoder. A decoder may refuse input with ParseError;
// anything else (a crash, a sanitizer report, another exception) is a finding. Whatever
// decodes must also encode, and a task, category, account, note or settings record must
// decode again from its own JSON, both as an object and as the text it writes, and write
// that text again unchanged.
//
// Local times run in a zone with daylight saving time whose clocks jump at midnight, so
// that dates in a gap are reached; TZ set in the environment wins.
// Seeds: seeds/records_fuzzer/, dictionary: records_fuzzer.dict (see scripts/fuzz).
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
    const QByteArray text = record.toJsonBytes();
    try {
        Record::fromJson(written);
        const QJsonDocument doc = QJsonDocument::fromJson(text);
        if (!doc.isObject())
            std::abort();
        if (Record::fromJson(doc.object()).toJsonBytes() != text)
            std::abort();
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
    const karvo::AppLocalizations &en = karvo::lookupAppLocalizations(QStringLiteral("en"));
    try {
        const karvo::TaskCategory category = karvo::TaskCategory::fromJson(json);
        (void)karvo::resolveCatName(&category, ru);
        (void)karvo::resolveCatName(&category, en);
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

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", "America/Santiago");
    return 0;
}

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
