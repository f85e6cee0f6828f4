#include "providers/note_provider.h"

#include "services/api_service.h"
#include "services/sync_service.h"

#include <QPointer>

namespace karvo {
namespace {

qsizetype indexOfId(const QList<Note> &list, const QString &id)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].id == id)
            return i;
    }
    return -1;
}

} // namespace

NoteProvider::NoteProvider(ApiService &api, SyncService &sync, QObject *parent)
    : QObject(parent), m_api(api), m_sync(sync)
{
    m_sync.addListener(this, &NoteProvider::_onWsEvent);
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
    m_sync.removeListener(this, &NoteProvider::_onWsEvent);
    disconnect(this, &NoteProvider::changed, nullptr, nullptr);
}

QCoro::Task<void> NoteProvider::loadNotes()
{
    QPointer<NoteProvider> self(this);
    m_isLoading = true;
    Q_EMIT changed();
    try {
        QList<Note> loaded = co_await m_api.getNotes();
        if (!self)
            co_return;
        m_notes = std::move(loaded);
    } catch (...) {
        if (!self)
            co_return;
    }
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
        if (indexOfId(m_notes, note.id) >= 0)
            co_return;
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
    m_notes.removeIf([&id](const Note &n) { return n.id == id; });
    Q_EMIT changed();
}

void NoteProvider::_onWsEvent(const QString &event, const QJsonObject &data)
{
    if (event == u"note_created") {
        Note note = Note::fromJson(data);
        if (indexOfId(m_notes, note.id) >= 0)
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
        if (!id.isString())
            throw ParseError::forKey(QStringLiteral("id"));
        m_notes.removeIf([&id](const Note &n) { return n.id == id.toString(); });
        Q_EMIT changed();
    }
}

} // namespace karvo
