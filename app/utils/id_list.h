#pragma once

#include <QList>
#include <QString>

namespace karvo {

// Lists of records (tasks, categories, notes) are matched by the record's id.

// Position of the first record with this id, or -1.
template <typename Record> qsizetype indexOfId(const QList<Record> &list, const QString &id)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].id == id)
            return i;
    }
    return -1;
}

template <typename Record> bool containsId(const QList<Record> &list, const QString &id)
{
    return indexOfId(list, id) >= 0;
}

// The first record with this id, or null. Valid until the list changes.
template <typename Record> const Record *findId(const QList<Record> &list, const QString &id)
{
    const qsizetype i = indexOfId(list, id);
    return i >= 0 ? &list[i] : nullptr;
}

// Removes every record with this id.
template <typename Record> void removeId(QList<Record> &list, const QString &id)
{
    list.removeIf([&id](const Record &record) { return record.id == id; });
}

} // namespace karvo
