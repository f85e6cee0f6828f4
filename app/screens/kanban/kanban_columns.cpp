/*
 * Turns a column's name into a status key for a new board column, sorts tasks into columns by
 * status, and picks where a new column is inserted. generateStatusKey works in passes: it maps
 * each character to Latin text, collapses and trims underscores, falls back to "custom" and
 * shortens, then appends a number until no given column uses the key. The functions keep no state
 * and read only their arguments and the default keys.
 */
#include "screens/kanban/kanban_columns.h"

#include <QHash>

namespace karvo {

namespace {

// The Latin spelling of each lower-case Cyrillic letter from "а" (U+0430) to "я" (U+044F).
constexpr const char *kCyrillic[] = {
    "a", "b", "v", "g", "d", "e", "zh", "z",  "i",  "y",   "k", "l", "m", "n", "o",  "p",
    "r", "s", "t", "u", "f", "h", "ts", "ch", "sh", "sch", "",  "y", "",  "e", "yu", "ya",
};
constexpr char32_t kCyrillicA = 0x0430;
constexpr char32_t kCyrillicYa = 0x044F;
constexpr char32_t kCyrillicYo = 0x0451;
constexpr int kMaxKeyLength = 20;

} // namespace

bool isDefaultColumnKey(const QString &statusKey)
{
    return statusKey == kTodoKey || statusKey == kInProgressKey || statusKey == kDoneKey;
}

QString generateStatusKey(const QString &name, const QList<ColumnConfig> &columns)
{
    QString raw;
    // Lower-casing happens before the range checks, so upper-case Latin and Cyrillic letters land
    // in the tested ranges; trimming removes outer spaces before they can become underscores.
    for (const char32_t c : name.toLower().trimmed().toUcs4()) {
        if ((c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9'))
            raw.append(QChar(char16_t(c)));
        else if (c == U' ' || c == U'-' || c == U'_')
            raw.append(QLatin1Char('_'));
        else if (c >= kCyrillicA && c <= kCyrillicYa)
            raw.append(QLatin1String(kCyrillic[c - kCyrillicA]));
        else if (c == kCyrillicYo)
            raw.append(QLatin1String("yo"));
    }
    QString key;
    // Collapses runs of underscores; for example "to - do" gives "to___do" in the first pass and
    // "to_do" here.
    for (const QChar c : raw) {
        if (c == QLatin1Char('_') && key.endsWith(QLatin1Char('_')))
            continue;
        key.append(c);
    }
    if (key.startsWith(QLatin1Char('_')))
        key.remove(0, 1);
    if (key.endsWith(QLatin1Char('_')))
        key.chop(1);
    // Reached, for example, by "!!" or "--", which leave nothing or only underscores.
    if (key.isEmpty())
        key = QStringLiteral("custom");
    if (key.size() > kMaxKeyLength)
        key.truncate(kMaxKeyLength);

    auto used = [&columns](const QString &candidate) {
        for (const ColumnConfig &column : columns) {
            if (column.statusKey == candidate)
                return true;
        }
        return false;
    };
    if (!used(key))
        return key;
    // For example, "In Progress!" gives "in_progress", which a default column already uses, so the
    // result is "in_progress_2", or "in_progress_3" if that is also taken.
    for (int n = 2;; ++n) {
        const QString candidate = key + QLatin1Char('_') + QString::number(n);
        if (!used(candidate))
            return candidate;
    }
}

QList<QList<Task>> groupTasksByColumn(const QList<Task> &tasks, const QList<ColumnConfig> &columns)
{
    QHash<QString, int> indexOfKey;
    indexOfKey.reserve(columns.size());
    // If two columns share a key, insert overwrites the earlier entry, so their tasks all go to
    // the later column.
    for (int i = 0; i < columns.size(); ++i)
        indexOfKey.insert(columns.at(i).statusKey, i);
    // One list per column in column order, so a column with no tasks still gets an empty list.
    QList<QList<Task>> grouped(columns.size());
    for (const Task &task : tasks) {
        if (task.deletedAt)
            continue;
        const auto it = indexOfKey.constFind(task.statusRaw);
        if (it != indexOfKey.constEnd())
            grouped[*it].append(task);
    }
    return grouped;
}

int insertionIndexForNewColumn(const QList<ColumnConfig> &columns)
{
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).statusKey == kDoneKey)
            return i;
    }
    // With no "done" column, and for an empty list, this appends at the end (index 0 when empty).
    return int(columns.size());
}

} // namespace karvo
