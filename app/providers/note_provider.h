#pragma once

#include "models/note.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QCoroTask>

#include <optional>

namespace karvo {

class ApiService;
class SyncService;

// The user's notes: the server's order after a load, newer ones (created here or
// announced by the server) at the front. Failed changes are discarded and leave the list
// as it was without emitting changed().
class NoteProvider : public QObject {
    Q_OBJECT
public:
    NoteProvider(ApiService &api, SyncService &sync, QObject *parent = nullptr);
    ~NoteProvider() override;

    const QList<Note> &notes() const { return m_notes; }
    bool isLoading() const { return m_isLoading; }

    QCoro::Task<void> loadNotes();
    QCoro::Task<void> createNote(QString text, std::optional<QString> color, QString subject);
    QCoro::Task<void> updateNote(QString id, QString text, std::optional<QString> color,
                                 QString subject);
    QCoro::Task<void> deleteNote(QString id);

    void dispose();
    // Forgets the notes of the account that was signed in; emits changed().
    void clear();

    // The live-update listener for "note_created", "note_updated" and "note_deleted".
    // Throws ParseError for a note that does not decode.
    void _onWsEvent(const QString &event, const QJsonObject &data);

Q_SIGNALS:
    void changed();

private:
    ApiService &m_api;
    SyncService &m_sync;
    bool m_disposed = false;
    QList<Note> m_notes;
    bool m_isLoading = false;
};

} // namespace karvo
