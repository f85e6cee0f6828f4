#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

namespace karvo {

// Unpacks a gzip (or zlib) stream piece by piece as it arrives, appending to one buffer: a
// long answer is then held once, unpacked, instead of in Qt's own buffers.
class GzipStream {
public:
    // At most maxUnpacked bytes come out: a small packed answer can stand for gigabytes of
    // zeros, and the stream breaks rather than fill the memory.
    explicit GzipStream(qsizetype maxUnpacked);
    ~GzipStream();
    GzipStream(const GzipStream &) = delete;
    GzipStream &operator=(const GzipStream &) = delete;

    // Unpacks packed onto the end of out. False once the stream is broken (then for good);
    // data after the end of the stream, or more than maxUnpacked bytes, is a fault too.
    bool feed(QByteArrayView packed, QByteArray &out);
    // The whole stream came in, its check sum included.
    bool isComplete() const { return m_complete; }

private:
    struct State;
    std::unique_ptr<State> m_state;
    qsizetype m_maxUnpacked;
    qsizetype m_unpacked = 0;
    bool m_broken = false;
    bool m_complete = false;
};

} // namespace karvo
