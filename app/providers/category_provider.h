#pragma once

#include "models/category.h"
#include "utils/ordered_json.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QCoroTask>

#include <optional>

namespace karvo {

class ApiService;
class SyncService;

// The account's categories in the server's order (later additions appended). Failed
// changes are discarded and leave the list as it was without emitting changed().
class CategoryProvider : public QObject {
    Q_OBJECT
public:
    CategoryProvider(ApiService &api, SyncService &sync, QObject *parent = nullptr);
    ~CategoryProvider() override;

    const QList<TaskCategory> &categories() const { return m_categories; }

    QCoro::Task<void> loadCategories();
    // fields/changes: keys of the category's JSON form.
    QCoro::Task<void> createCategory(OrderedJson fields);
    QCoro::Task<void> updateCategory(QString id, OrderedJson changes);
    QCoro::Task<void> deleteCategory(QString id);

    // The first category with this id; nullopt for none (also for no id).
    std::optional<TaskCategory> getById(const std::optional<QString> &id) const;

    void dispose();
    // Forgets the categories of the account that was signed in; emits changed().
    void clear();

    // The live-update listener: "category_updated" only. Throws ParseError for a category
    // that does not decode.
    void _onWsEvent(const QString &event, const QJsonObject &data);

Q_SIGNALS:
    void changed();

private:
    ApiService &m_api;
    SyncService &m_sync;
    bool m_disposed = false;
    QList<TaskCategory> m_categories;
};

} // namespace karvo
