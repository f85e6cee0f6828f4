#pragma once

#include "models/task.h"

#include <QColor>
#include <QList>
#include <QString>

namespace karvo {

// One column of the board: the status value its tasks carry, its heading and its accent.
struct ColumnConfig {
    QString statusKey;
    QString title;
    QColor color;

    bool operator==(const ColumnConfig &) const = default;
};

inline const QString kTodoKey = QStringLiteral("todo");
inline const QString kInProgressKey = QStringLiteral("in_progress");
inline const QString kDoneKey = QStringLiteral("done");

// "todo", "in_progress" and "done": the columns every board starts with.
bool isDefaultColumnKey(const QString &statusKey);

// The status key for a new section called `name`: lower case, Latin letters and digits
// kept, spaces, "-" and "_" as one "_", Cyrillic letters transliterated, anything else
// dropped; "custom" when nothing is left; at most 20 characters; "_2", "_3", … appended
// while a column of `columns` already uses the key.
QString generateStatusKey(const QString &name, const QList<ColumnConfig> &columns);

// The tasks of each column (by the task's status text as received), in the order of
// `tasks`. Tasks in the trash, and tasks whose status matches no column, are left out.
QList<QList<Task>> groupTasksByColumn(const QList<Task> &tasks, const QList<ColumnConfig> &columns);

// Where a new section goes: just before the "done" column, else at the end.
int insertionIndexForNewColumn(const QList<ColumnConfig> &columns);

} // namespace karvo
