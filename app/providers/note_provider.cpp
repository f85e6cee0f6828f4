/*
 * Keeps the user's notes in memory and in step with the server from three sources: full loads (run
 * again on resyncNeeded), this program's own create, update and delete requests, and
 * "note_created", "note_updated" and "note_deleted" events from the live channel. Both the answer
 * to a create and a created event check the id first, so a note is not prepended twice. isLoading
 * is raised for a load and lowered when it ends, failed or not, or by clear(). dispose() cuts the
 * ties to the sync service and to changed() once; the destructor calls it.
 */
#include "providers/note_provider.h"

#include "providers/fire_and_forget.h"
#include "providers/load_list.h"
#include "services/api_service.h"
#include "services/sync_service.h"
#include "utils/id_list.h"

#include <QPointer>

namespace karvo {

NoteProvider::NoteProvider(ApiService &api, SyncService &sync, QObject *parent)
    : QObject(parent), m_api(api), m_sync(sync)
{
    m_sync.addListener(this, &NoteProvider::_onWsEvent);
    // What changed while the channel was down is fetched again once it is back.
    connect(&m_sync, &SyncService::resyncNeeded, this, [this] { fireAndForget(loadNotes()); });
}

NoteProvider::~NoteProvider()
{
    dispose();
}

void NoteProvider::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    QObject::disconnect(&m_sync, nullptr, this, nullptr);
    disconnect(this, &NoteProvider::changed, nullptr, nullptr);
}

QCoro::Task<void> NoteProvider::loadNotes()
{
    m_isLoading = true;
    Q_EMIT changed();
    // A failed load keeps the old list.
    const LoadResult result = co_await loadList(this, &NoteProvider::m_notes, m_api.getNotes());
    // On a failed load the old list stays, but isLoading still drops and changed() follows.
    if (result == LoadResult::ownerGone)
        co_return;
    m_isLoading = false;
    Q_EMIT changed();
}

QCoro::Task<void> NoteProvider::createNote(QString text, std::optional<QString> color,
                                           QString subject)
{
    QPointer<NoteProvider> self(this);
    try {
        Note note =
            co_await m_api.createNote(std::move(text), std::move(color), std::move(subject));
        if (!self)
            co_return;
        // The server's "note_created" event may have brought it in already.
        if (containsId(m_notes, note.id))
            co_return;
        // Prepending keeps the newest note at the front.
        m_notes.prepend(std::move(note));
    } catch (...) {
        co_return;
    }
    Q_EMIT changed();
}

QCoro::Task<void> NoteProvider::updateNote(QString id, QString text, std::optional<QString> color,
                                           QString subject)
{
    QPointer<NoteProvider> self(this);
    try {
        Note note =
            co_await m_api.updateNote(id, std::move(text), std::move(color), std::move(subject));
        if (!self)
            co_return;
        // A note deleted while the request ran stays gone: the answer is dropped, though changed()
        // still follows.
        const qsizetype i = indexOfId(m_notes, id);
        if (i >= 0)
            m_notes[i] = std::move(note);
    } catch (...) {
        co_return;
    }
    Q_EMIT changed();
}

QCoro::Task<void> NoteProvider::deleteNote(QString id)
{
    QPointer<NoteProvider> self(this);
    try {
        co_await m_api.deleteNote(id);
    } catch (...) {
        co_return;
    }
    if (!self)
        co_return;
    // The local copy goes only after the server confirmed the deletion.
    removeId(m_notes, id);
    Q_EMIT changed();
}

void NoteProvider::clear()
{
    m_notes.clear();
    m_isLoading = false;
    Q_EMIT changed();
}

void NoteProvider::_onWsEvent(const QString &event, const QJsonObject &data)
{
    if (event == u"note_created") {
        Note note = Note::fromJson(data);
        // Already added by this program's own create answer: no second copy and no changed().
        if (containsId(m_notes, note.id))
            return;
        m_notes.prepend(std::move(note));
        Q_EMIT changed();
    } else if (event == u"note_updated") {
        Note note = Note::fromJson(data);
        const qsizetype i = indexOfId(m_notes, note.id);
        // An update of a note this program never loaded is ignored.
        if (i < 0)
            return;
        m_notes[i] = std::move(note);
        Q_EMIT changed();
    } else if (event == u"note_deleted") {
        const QJsonValue id = data.value(QStringLiteral("id"));
        // A missing or non-string id throws before the list is touched, so changed() is not
        // emitted.
        if (!id.isString())
            throw ParseError::forKey(QStringLiteral("id"));
        removeId(m_notes, id.toString());
        Q_EMIT changed();
    }
}

} // namespace karvo
