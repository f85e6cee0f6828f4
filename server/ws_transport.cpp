/*
 * Sits between a QWebSocket and its TLS connection as the socket the WebSocket reads and writes.
 * _pull moves the client's bytes into m_in, letting the upgrade request (headBytes) pass unchecked
 * and running every later byte through ClientFrameCheck, and readData hands them out. When an
 * unmasked frame is found, nothing from its header on is passed; once the handshake answer has
 * been written, a close 1002 is sent and _end shuts the connection. _onGone turns the connection's
 * disconnect into this socket's own state change and signals.
 */
#include "ws_transport.h"

#include <QSslSocket>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace karvo::server {

namespace {

// A peer that does not take the close frame within this time is cut off.
constexpr int kCloseGraceMs = 5000;

} // namespace

// Keeps its step across calls, so a header split over several reads is followed byte by byte.
// Example: a masked "hi" text frame is 0x81, 0x82, four mask bytes and two payload bytes; all 8
// pass.
qsizetype ClientFrameCheck::feed(QByteArrayView bytes)
{
    // After a violation every later byte is held back.
    if (m_violated)
        return 0;
    qsizetype i = 0;
    while (i < bytes.size()) {
        const auto byte = uchar(bytes[i]);
        switch (m_step) {
        case Step::First:
            // FIN, reserved bits and opcode: the WebSocket's own reader checks them.
            m_step = Step::Second;
            break;
        case Step::Second: {
            if ((byte & 0x80) == 0) {
                m_violated = true;
                // The header's first byte, when it came with these bytes, stays back too.
                return i == 0 ? 0 : i - 1;
            }
            const int length = byte & 0x7F;
            m_maskBytes = 4;
            m_length = 0;
            // 126 means two extended length bytes follow and 127 means eight, each read big-endian
            // by Step::Length.
            if (length >= 126) {
                m_lengthBytes = length == 126 ? 2 : 8;
                m_step = Step::Length;
            } else {
                m_length = quint64(length);
                m_step = Step::Mask;
            }
            break;
        }
        case Step::Length:
            m_length = (m_length << 8) | byte;
            if (--m_lengthBytes == 0)
                m_step = Step::Mask;
            break;
        case Step::Mask:
            if (--m_maskBytes == 0) {
                m_payloadLeft = m_length;
                // A frame with no payload goes straight on to the next header.
                m_step = m_length > 0 ? Step::Payload : Step::First;
            }
            break;
        case Step::Payload: {
            // Skips as much payload as this chunk holds at once. The continue avoids the ++i
            // below, since i has already moved by n.
            const auto n = std::min<quint64>(m_payloadLeft, quint64(bytes.size() - i));
            m_payloadLeft -= n;
            i += qsizetype(n);
            if (m_payloadLeft == 0)
                m_step = Step::First;
            continue;
        }
        }
        ++i;
    }
    return bytes.size();
}

WsTransport::WsTransport(QSslSocket *connection, qint64 headBytes, qint64 bufferBytes)
    : m_connection(connection), m_headLeft(headBytes), m_bufferBytes(bufferBytes)
{
    // Parenting ties the connection's lifetime, and the grace timer set in _end, to this object.
    connection->setParent(this);
    setPeerAddress(connection->peerAddress());
    setPeerPort(connection->peerPort());
    setLocalAddress(connection->localAddress());
    setLocalPort(connection->localPort());
    setSocketState(QAbstractSocket::ConnectedState);
    // Without opening the device, reads and writes on it would fail.
    QIODevice::open(QIODevice::ReadWrite);
    connect(connection, &QSslSocket::readyRead, this, &WsTransport::_pull);
    connect(connection, &QSslSocket::disconnected, this, &WsTransport::_onGone);
    connect(connection, &QSslSocket::errorOccurred, this, [this](SocketError error) {
        setSocketError(error);
        setErrorString(m_connection->errorString());
        Q_EMIT errorOccurred(error);
    });
    // The upgrade request is already waiting.
    _pull();
}

WsTransport::~WsTransport()
{
    // The connection goes with this object; nothing it says on the way reaches it.
    m_connection->disconnect(this);
    delete m_connection;
}

qint64 WsTransport::bytesAvailable() const
{
    return QTcpSocket::bytesAvailable() + (m_in.size() - m_inOffset);
}

qint64 WsTransport::bytesToWrite() const
{
    return m_connection->bytesToWrite() + m_connection->encryptedBytesToWrite();
}

bool WsTransport::canReadLine() const
{
    return QIODevice::canReadLine() || m_in.indexOf('\n', m_inOffset) >= 0;
}

void WsTransport::close()
{
    // QAbstractSocket::abort() gives up the write channel before it closes.
    const bool abort = writeChannelCount() == 0;
    QIODevice::close();
    // As with any socket, what was not read is gone.
    m_in.clear();
    m_inOffset = 0;
    _end(abort);
}

void WsTransport::disconnectFromHost()
{
    _end(false);
}

qint64 WsTransport::readData(char *data, qint64 maxSize)
{
    const qint64 n = std::min<qint64>(maxSize, m_in.size() - m_inOffset);
    if (n > 0) {
        std::memcpy(data, m_in.constData() + m_inOffset, size_t(n));
        m_inOffset += n;
        if (m_inOffset == m_in.size()) {
            m_in.clear();
            m_inOffset = 0;
        }
    }
    // Room again: take what the connection holds back.
    if (!m_pullQueued && isOpen() && !m_check.violated() && m_connection->bytesAvailable() > 0) {
        m_pullQueued = true;
        QMetaObject::invokeMethod(this, &WsTransport::_pull, Qt::QueuedConnection);
    }
    // Returning -1 marks end of stream only once nothing is buffered and the connection is gone.
    if (n == 0 && state() == QAbstractSocket::UnconnectedState)
        return -1;
    return n;
}

qint64 WsTransport::skipData(qint64 maxSize)
{
    return QIODevice::skipData(maxSize);
}

qint64 WsTransport::writeData(const char *data, qint64 size)
{
    // Nothing follows the close frame.
    if (m_closeSent)
        return size;
    const qint64 written = m_connection->write(data, size);
    // The first successful write is taken as the handshake answer.
    if (!m_answered && written > 0) {
        m_answered = true;
        // A bad frame that came with the upgrade request is answered after the handshake.
        if (m_check.violated())
            QMetaObject::invokeMethod(this, &WsTransport::_refuseUnmasked, Qt::QueuedConnection);
    }
    return written;
}

void WsTransport::_pull()
{
    m_pullQueued = false;
    if (!isOpen())
        return;
    const qsizetype before = m_in.size() - m_inOffset;
    while (!m_check.violated() && m_connection->bytesAvailable() > 0 &&
           m_in.size() - m_inOffset < m_bufferBytes) {
        const QByteArray chunk = m_connection->read(
            std::min(m_connection->bytesAvailable(), m_bufferBytes - (m_in.size() - m_inOffset)));
        // Only bytes after the upgrade request go through the frame check.
        const qsizetype head = qsizetype(std::min<qint64>(m_headLeft, chunk.size()));
        m_headLeft -= head;
        const qsizetype passing = head + m_check.feed(QByteArrayView(chunk).sliced(head));
        // Dropping the bytes already read before appending keeps m_in from growing.
        if (m_inOffset > 0) {
            m_in.remove(0, m_inOffset);
            m_inOffset = 0;
        }
        m_in.append(chunk.constData(), passing);
    }
    if (m_in.size() - m_inOffset > before)
        Q_EMIT readyRead();
    if (m_check.violated())
        _refuseUnmasked();
}

void WsTransport::_refuseUnmasked()
{
    // Without an answer already written, the close frame would reach the client before the
    // handshake answer.
    if (m_closeSent || !m_answered || state() == QAbstractSocket::UnconnectedState)
        return;
    m_closeSent = true;
    const QByteArray reason = "Unmasked frame";
    QByteArray frame;
    frame += char(0x88); // FIN, close
    // The payload is the two-byte code plus the reason: 16 bytes. A single length byte holds this
    // because it is under 126.
    frame += char(2 + reason.size());
    // 0x03EA is 1002, written big-endian.
    frame += char(0x03); // 1002, protocol error
    frame += char(0xEA);
    frame += reason;
    m_connection->write(frame);
    _end(false);
}

void WsTransport::_end(bool abort)
{
    if (state() == QAbstractSocket::UnconnectedState)
        return;
    if (state() != QAbstractSocket::ClosingState) {
        setSocketState(QAbstractSocket::ClosingState);
        Q_EMIT stateChanged(QAbstractSocket::ClosingState);
    }
    if (abort) {
        m_connection->abort();
        return;
    }
    m_connection->disconnectFromHost();
    QSslSocket *connection = m_connection;
    // If the peer does not close within the grace time, it is cut off. Because the timer belongs
    // to the connection, it goes when the connection is deleted.
    QTimer::singleShot(kCloseGraceMs, connection, [connection] { connection->abort(); });
}

void WsTransport::_onGone()
{
    // Runs at most once, so the disconnect signals are not sent twice.
    if (state() == QAbstractSocket::UnconnectedState)
        return;
    setSocketState(QAbstractSocket::UnconnectedState);
    Q_EMIT stateChanged(QAbstractSocket::UnconnectedState);
    Q_EMIT readChannelFinished();
    Q_EMIT disconnected();
}

} // namespace karvo::server
