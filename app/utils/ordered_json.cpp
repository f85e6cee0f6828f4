/*
 * Implements OrderedJson, a JSON tree whose object members live in a vector of key and value
 * entries in insertion order. Values come from a QJsonValue or the object and array builders,
 * change through insert and append, and leave through toJsonValue, which takes Qt's sorted order,
 * or through writeJson, which walks the entries in order into a JsonWriter. m_kind picks which of
 * m_scalar, m_entries and m_elements is in use.
 */
#include "utils/ordered_json.h"

#include "common/json_writer.h"

#include <algorithm>

namespace karvo {

OrderedJson::OrderedJson(const QJsonValue &value)
{
    if (value.isObject()) {
        m_kind = Kind::Object;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            m_entries.push_back({it.key(), OrderedJson(it.value())});
    } else if (value.isArray()) {
        m_kind = Kind::Array;
        const QJsonArray array = value.toArray();
        for (const QJsonValue &element : array)
            m_elements.emplace_back(element);
    } else if (!value.isUndefined()) {
        // An undefined value leaves the default scalar, so it reads as null.
        m_scalar = value;
    }
}

OrderedJson OrderedJson::object(std::initializer_list<std::pair<QString, OrderedJson>> members)
{
    OrderedJson result;
    result.m_kind = Kind::Object;
    // Going through insert means a repeated key keeps its first position and takes the last value.
    for (const auto &[key, value] : members)
        result.insert(key, value);
    return result;
}

OrderedJson OrderedJson::array(std::initializer_list<OrderedJson> elements)
{
    OrderedJson result;
    result.m_kind = Kind::Array;
    result.m_elements.assign(elements.begin(), elements.end());
    return result;
}

OrderedJson::Type OrderedJson::type() const
{
    switch (m_kind) {
    case Kind::Object:
        return Type::Object;
    case Kind::Array:
        return Type::Array;
    case Kind::Scalar:
        break;
    }
    // A scalar's own QJsonValue type decides; a null or undefined scalar reports Null.
    switch (m_scalar.type()) {
    case QJsonValue::Bool:
        return Type::Bool;
    case QJsonValue::Double:
        return Type::Double;
    case QJsonValue::String:
        return Type::String;
    default:
        return Type::Null;
    }
}

OrderedJson &OrderedJson::insert(const QString &key, OrderedJson value)
{
    // Inserting into a non-object first makes it an empty object, dropping any scalar or elements
    // it held.
    if (m_kind != Kind::Object) {
        *this = object();
    }
    // A linear search, so each insert costs the number of members already there.
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [&key](const Entry &e) { return e.key == key; });
    if (it != m_entries.end())
        it->value = std::move(value);
    else
        m_entries.push_back({key, std::move(value)});
    return *this;
}

bool OrderedJson::contains(const QString &key) const
{
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&key](const Entry &e) { return e.key == key; });
}

OrderedJson OrderedJson::value(const QString &key) const
{
    for (const Entry &e : m_entries) {
        if (e.key == key)
            return e.value;
    }
    // A missing key gives the default value, which is null.
    return {};
}

QStringList OrderedJson::keys() const
{
    QStringList result;
    for (const Entry &e : m_entries)
        result.append(e.key);
    return result;
}

OrderedJson &OrderedJson::append(OrderedJson value)
{
    // Appending to a non-array first makes it an empty array, dropping what it held.
    if (m_kind != Kind::Array) {
        *this = array();
    }
    m_elements.push_back(std::move(value));
    return *this;
}

qsizetype OrderedJson::size() const
{
    switch (m_kind) {
    case Kind::Object:
        return qsizetype(m_entries.size());
    case Kind::Array:
        return qsizetype(m_elements.size());
    case Kind::Scalar:
        break;
    }
    return 0;
}

QJsonValue OrderedJson::toJsonValue() const
{
    switch (m_kind) {
    case Kind::Object: {
        QJsonObject object;
        for (const Entry &e : m_entries)
            object.insert(e.key, e.value.toJsonValue());
        return object;
    }
    case Kind::Array: {
        QJsonArray array;
        for (const OrderedJson &element : m_elements)
            array.append(element.toJsonValue());
        return array;
    }
    case Kind::Scalar:
        break;
    }
    return m_scalar;
}

QVariant OrderedJson::toVariant() const
{
    return toJsonValue().toVariant();
}

QByteArray OrderedJson::toJsonBytes() const
{
    QByteArray out;
    writeTo(out);
    return out;
}

namespace {

// Writes value depth first: an object as key then value for each entry in order, an array element
// by element, and a scalar by its QJsonValue type.
void writeJson(JsonWriter &out, const OrderedJson &value)
{
    if (value.isObject()) {
        out.beginObject();
        for (const OrderedJson::Entry &e : value.entries()) {
            out.key(e.key);
            writeJson(out, e.value);
        }
        out.endObject();
        return;
    }
    if (value.isArray()) {
        out.beginArray();
        for (const OrderedJson &element : value.elements())
            writeJson(out, element);
        out.endArray();
        return;
    }
    const QJsonValue &scalar = value.scalar();
    switch (scalar.type()) {
    case QJsonValue::Bool:
        out.boolean(scalar.toBool());
        return;
    // A Double built from an integer reports LongLong as its variant, so OrderedJson(5) goes
    // through integer() and is not written as a floating-point number.
    case QJsonValue::Double:
        // A number made from an integer stays one, as QJsonDocument writes it.
        if (const QVariant v = scalar.toVariant(); v.typeId() == QMetaType::LongLong)
            out.integer(v.toLongLong());
        else
            out.number(scalar.toDouble());
        return;
    case QJsonValue::String:
        out.string(scalar.toString());
        return;
    // Null and undefined scalars are both written as null.
    default:
        out.null();
        return;
    }
}

} // namespace

void OrderedJson::writeTo(QByteArray &out) const
{
    JsonWriter writer;
    writeJson(writer, *this);
    // Appends, so any bytes already in out stay ahead of the JSON text.
    out.append(writer.take());
}

bool OrderedJson::operator==(const OrderedJson &other) const
{
    // Different kinds are never equal, so an empty array differs from an empty object.
    if (m_kind != other.m_kind)
        return false;
    switch (m_kind) {
    case Kind::Object:
        // Entries compare key and value pairwise in order, so members a then b differ from b then
        // a.
        return m_entries == other.m_entries;
    case Kind::Array:
        return m_elements == other.m_elements;
    case Kind::Scalar:
        break;
    }
    return m_scalar == other.m_scalar;
}

} // namespace karvo
