/*
 * Keeps the account's categories in memory, fed from three sources: full loads from the REST
 * client (run again on the sync service's resyncNeeded), the answers to this program's own create,
 * update and delete requests, and "category_updated" events from the live channel. A successful
 * change or a finished load is followed by changed(); a failed request returns without touching
 * the list. dispose() cuts the ties to the sync service and to every receiver of changed(), once,
 * and the destructor calls it.
 */
#include "providers/category_provider.h"

#include "providers/fire_and_forget.h"
#include "providers/load_list.h"
#include "services/api_service.h"
#include "services/sync_service.h"
#include "utils/id_list.h"

#include <QPointer>

namespace karvo {

CategoryProvider::CategoryProvider(ApiService &api, SyncService &sync, QObject *parent)
    : QObject(parent), m_api(api), m_sync(sync)
{
    // Live events reach _onWsEvent; a decode failure there throws before the list is touched.
    m_sync.addListener(this, &CategoryProvider::_onWsEvent);
    // What changed while the channel was down is fetched again once it is back.
    connect(&m_sync, &SyncService::resyncNeeded, this, [this] { fireAndForget(loadCategories()); });
}

CategoryProvider::~CategoryProvider()
{
    dispose();
}

void CategoryProvider::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    QObject::disconnect(&m_sync, nullptr, this, nullptr);
    // After this, an emit from a coroutine still running reaches nobody.
    disconnect(this, &CategoryProvider::changed, nullptr, nullptr);
}

QCoro::Task<void> CategoryProvider::loadCategories()
{
    // Notifies twice, before the request and after it, unless the provider was destroyed
    // meanwhile.
    Q_EMIT changed();
    // A failed load keeps the old list and still notifies.
    const LoadResult result =
        co_await loadList(this, &CategoryProvider::m_categories, m_api.getCategories());
    // ownerGone means this object is destroyed, so it must not be touched, not even to emit.
    if (result != LoadResult::ownerGone)
        Q_EMIT changed();
}

QCoro::Task<void> CategoryProvider::createCategory(OrderedJson fields)
{
    QPointer<CategoryProvider> self(this);
    try {
        TaskCategory category = co_await m_api.createCategory(std::move(fields));
        if (!self)
            co_return;
        // The live event may already have appended this category; it is then not added twice, but
        // changed() still follows.
        if (!containsId(m_categories, category.id))
            m_categories.append(std::move(category));
    } catch (...) {
        co_return;
    }
    Q_EMIT changed();
}

QCoro::Task<void> CategoryProvider::updateCategory(QString id, OrderedJson changes)
{
    QPointer<CategoryProvider> self(this);
    try {
        TaskCategory category = co_await m_api.updateCategory(id, std::move(changes));
        if (!self)
            co_return;
        // A category deleted while the request ran is not brought back: the answer is dropped.
        const qsizetype i = indexOfId(m_categories, id);
        if (i >= 0)
            m_categories[i] = std::move(category);
    } catch (...) {
        co_return;
    }
    Q_EMIT changed();
}

QCoro::Task<void> CategoryProvider::deleteCategory(QString id)
{
    QPointer<CategoryProvider> self(this);
    try {
        co_await m_api.deleteCategory(id);
    } catch (...) {
        co_return;
    }
    if (!self)
        co_return;
    // The local copy goes only after the server confirmed the deletion.
    removeId(m_categories, id);
    Q_EMIT changed();
}

void CategoryProvider::clear()
{
    m_categories.clear();
    Q_EMIT changed();
}

std::optional<TaskCategory> CategoryProvider::getById(const std::optional<QString> &id) const
{
    if (!id)
        return std::nullopt;
    const qsizetype i = indexOfId(m_categories, *id);
    if (i < 0)
        return std::nullopt;
    return m_categories[i];
}

void CategoryProvider::_onWsEvent(const QString &event, const QJsonObject &data)
{
    if (event != u"category_updated")
        return;
    // Only a "deleted" value of exactly JSON true removes. The id is compared as a JSON value, so
    // a non-string id matches nothing: {"id":"c1","deleted":true} removes every entry with id
    // "c1".
    if (data.value(QStringLiteral("deleted")) == QJsonValue(true)) {
        const QJsonValue id = data.value(QStringLiteral("id"));
        m_categories.removeIf([&id](const TaskCategory &c) { return QJsonValue(c.id) == id; });
    } else {
        // Anything else is an upsert: replaced in place when the id is known, appended at the end
        // otherwise.
        TaskCategory category = TaskCategory::fromJson(data);
        const qsizetype i = indexOfId(m_categories, category.id);
        if (i >= 0)
            m_categories[i] = std::move(category);
        else
            m_categories.append(std::move(category));
    }
    Q_EMIT changed();
}

} // namespace karvo
