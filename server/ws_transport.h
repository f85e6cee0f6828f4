#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QTcpSocket>

class QSslSocket;

namespace karvo::server {

// Follows the frames a client sends on a WebSocket, header by header, and tells where the
// first frame without a mask starts (a client must mask every frame).
class ClientFrameCheck {
public:
    // How many of these next bytes of the stream may pass: all of them, or those before the
    // header of a frame that is not masked.
    qsizetype feed(QByteArrayView bytes);
    bool violated() const { return m_violated; }

private:
    enum class Step { First, Second, Length, Mask, Payload };

    Step m_step = Step::First;
    int m_lengthBytes = 0; // extended length bytes still to come
    quint64 m_length = 0;
    int m_maskBytes = 0;
    quint64 m_payloadLeft = 0;
    bool m_violated = false;
};

// The socket a QWebSocket reads and writes on the server. It stands between the WebSocket
// and the TLS connection: it hands the WebSocket the client's bytes only once their frame
// headers are checked, so an unmasked frame never reaches it; such a frame is answered with
// a close 1002 and the connection ends. Qt's frame reader takes whatever it is given, which
// is why the check sits here.
class WsTransport : public QTcpSocket {
    Q_OBJECT
public:
    // headBytes: the upgrade request still waiting in the connection, read by the WebSocket
    // server before any frame. At most bufferBytes are held for the WebSocket to read.
    WsTransport(QSslSocket *connection, qint64 headBytes, qint64 bufferBytes);
    ~WsTransport() override;

    QSslSocket *connection() const { return m_connection; }
    bool unmaskedFrameSeen() const { return m_check.violated(); }

    qint64 bytesAvailable() const override;
    qint64 bytesToWrite() const override;
    bool canReadLine() const override;
    void close() override;
    void disconnectFromHost() override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 skipData(qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    void _pull();
    void _refuseUnmasked();
    void _end(bool abort);
    void _onGone();

    QSslSocket *m_connection;
    qint64 m_headLeft;
    qint64 m_bufferBytes;
    ClientFrameCheck m_check;
    QByteArray m_in; // checked bytes the WebSocket has not read yet
    qsizetype m_inOffset = 0;
    bool m_answered = false; // the WebSocket server has written its handshake answer
    bool m_closeSent = false;
    bool m_pullQueued = false;
};

} // namespace karvo::server
