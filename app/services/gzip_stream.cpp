#include "services/gzip_stream.h"

#include <zlib.h>

#include <algorithm>

namespace karvo {

struct GzipStream::State {
    z_stream stream{};
    bool open = false;
};

GzipStream::GzipStream(qsizetype maxUnpacked)
    : m_state(std::make_unique<State>()), m_maxUnpacked(maxUnpacked)
{
    // 15 + 32: the largest window, with a gzip or zlib header detected.
    m_state->open = inflateInit2(&m_state->stream, 15 + 32) == Z_OK;
    m_broken = !m_state->open;
}

GzipStream::~GzipStream()
{
    if (m_state->open)
        inflateEnd(&m_state->stream);
}

bool GzipStream::feed(QByteArrayView packed, QByteArray &out)
{
    if (m_broken)
        return false;
    if (packed.isEmpty())
        return true;
    if (m_complete) {
        m_broken = true;
        return false;
    }
    z_stream &zs = m_state->stream;
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.data()));
    zs.avail_in = uInt(packed.size());
    // Room for about four times the packed piece at a time: JSON packs well.
    const qsizetype wanted = std::max<qsizetype>(16 * 1024, packed.size() * 4);
    while (zs.avail_in > 0) {
        // One byte past the limit is room enough to tell that the stream goes beyond it.
        const qsizetype step = std::min(wanted, m_maxUnpacked - m_unpacked + 1);
        const qsizetype before = out.size();
        out.resize(before + step);
        zs.next_out = reinterpret_cast<Bytef *>(out.data() + before);
        zs.avail_out = uInt(step);
        const int rc = inflate(&zs, Z_NO_FLUSH);
        const qsizetype produced = step - qsizetype(zs.avail_out);
        out.resize(before + produced);
        m_unpacked += produced;
        if (m_unpacked > m_maxUnpacked) {
            m_broken = true;
            break;
        }
        if (rc == Z_STREAM_END) {
            m_complete = true;
            if (zs.avail_in > 0)
                m_broken = true;
            break;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            m_broken = true;
            break;
        }
        if (rc == Z_BUF_ERROR && zs.avail_out > 0)
            break; // needs more input than this piece holds
    }
    return !m_broken;
}

} // namespace karvo
