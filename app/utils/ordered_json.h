#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <initializer_list>
#include <optional>
#include <vector>

namespace karvo {

// A JSON value whose objects keep their keys in insertion order.
//
// QJsonObject and QVariantMap sort their keys, but our records have a fixed key order
// that request bodies and the account cache keep. Records build an OrderedJson with
// toOrderedJson(); toJsonBytes() writes it as compact JSON text in that order, and
// entries() lets a writer (the local store) walk an object's members in order.
// Scalars are held as QJsonValue, so numbers keep Qt's integer/double distinction.
class OrderedJson {
public:
    enum class Type { Null, Bool, Double, String, Array, Object };
    struct Entry;

    // Defined below Entry: the members' destructors need it complete.
    OrderedJson(); // null
    OrderedJson(std::nullptr_t);
    OrderedJson(bool b);
    OrderedJson(int n);
    OrderedJson(qint64 n);
    OrderedJson(long n); // qsizetype on LP64
    OrderedJson(double d);
    OrderedJson(const QString &s);
    OrderedJson(const char *utf8);
    // Objects inside a QJsonValue come over in Qt's (sorted) key order.
    OrderedJson(const QJsonValue &value);
    OrderedJson(const QJsonObject &object);
    OrderedJson(const QJsonArray &array);
    // An empty optional is JSON null.
    template <typename T> OrderedJson(const std::optional<T> &value);

    static OrderedJson object(std::initializer_list<std::pair<QString, OrderedJson>> members = {});
    static OrderedJson array(std::initializer_list<OrderedJson> elements = {});

    Type type() const;
    bool isNull() const { return type() == Type::Null; }
    bool isObject() const { return m_kind == Kind::Object; }
    bool isArray() const { return m_kind == Kind::Array; }

    // Object access. insert() replaces an existing key in place, else appends.
    OrderedJson &insert(const QString &key, OrderedJson value);
    bool contains(const QString &key) const;
    // The member under key, or null when there is none.
    OrderedJson value(const QString &key) const;
    QStringList keys() const;
    const std::vector<Entry> &entries() const { return m_entries; }

    // Array access.
    OrderedJson &append(OrderedJson value);
    const std::vector<OrderedJson> &elements() const { return m_elements; }

    // Number of members (object) or elements (array); 0 for scalars.
    qsizetype size() const;

    // The value of a scalar (null for objects and arrays).
    const QJsonValue &scalar() const { return m_scalar; }

    // Conversions that lose the key order (Qt sorts).
    QJsonValue toJsonValue() const;
    QJsonObject toJsonObject() const { return toJsonValue().toObject(); }
    QVariant toVariant() const;

    // Compact JSON text, keys in insertion order.
    QByteArray toJsonBytes() const;

    // Equal when of the same type with equal members in the same order.
    bool operator==(const OrderedJson &other) const;

private:
    enum class Kind { Scalar, Array, Object };
    void writeTo(QByteArray &out) const;

    Kind m_kind = Kind::Scalar;
    QJsonValue m_scalar;
    std::vector<Entry> m_entries;
    std::vector<OrderedJson> m_elements;
};

struct OrderedJson::Entry {
    QString key;
    OrderedJson value;

    bool operator==(const Entry &other) const = default;
};

inline OrderedJson::OrderedJson() = default;
inline OrderedJson::OrderedJson(std::nullptr_t) {}
inline OrderedJson::OrderedJson(bool b) : m_scalar(b) {}
inline OrderedJson::OrderedJson(int n) : m_scalar(n) {}
inline OrderedJson::OrderedJson(qint64 n) : m_scalar(n) {}
inline OrderedJson::OrderedJson(long n) : m_scalar(qint64(n)) {}
inline OrderedJson::OrderedJson(double d) : m_scalar(d) {}
inline OrderedJson::OrderedJson(const QString &s) : m_scalar(s) {}
inline OrderedJson::OrderedJson(const char *utf8) : m_scalar(QString::fromUtf8(utf8)) {}
inline OrderedJson::OrderedJson(const QJsonObject &object) : OrderedJson(QJsonValue(object)) {}
inline OrderedJson::OrderedJson(const QJsonArray &array) : OrderedJson(QJsonValue(array)) {}

template <typename T> OrderedJson::OrderedJson(const std::optional<T> &value)
{
    if (value)
        *this = OrderedJson(*value);
}

} // namespace karvo
