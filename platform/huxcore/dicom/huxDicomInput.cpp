#include "huxDicomInput.h"

#include <QIODevice>

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {
// what one read of the device, or one step of the inflater, adds at most
constexpr qint64 chunkBytes = 64 * 1024;

// drops the bytes before begin, so that a buffer holds only what is still to come
void compact(QByteArray &buffer, qsizetype &begin)
{
    buffer.remove(0, begin);
    begin = 0;
}
} // namespace

class huxDicomInput::Inflater
{
public:
    Inflater()
    {
        std::memset(&stream, 0, sizeof stream);
        // raw deflate data, without zlib's header: what the deflated transfer syntax holds
        started = inflateInit2(&stream, -MAX_WBITS) == Z_OK;
    }
    ~Inflater()
    {
        if (started)
            inflateEnd(&stream);
    }

    z_stream stream;
    bool started = false;
    bool finished = false;
};

huxDicomInput::huxDicomInput(QIODevice *device, qint64 maximumBytes)
    : m_device(device)
    , m_maximumBytes(maximumBytes)
{ }

huxDicomInput::~huxDicomInput() = default;

qint64 huxDicomInput::available() const
{
    return m_inflater ? m_inflated.size() - m_inflatedBegin : m_stored.size() - m_storedBegin;
}

bool huxDicomInput::ensure(qint64 size)
{
    if (!mayDeliver(size))
        return fail(QStringLiteral("more than %1 bytes of data").arg(m_maximumBytes));
    while (available() < size) {
        if (!fill())
            return false;
    }
    return true;
}

bool huxDicomInput::read(char *data, qint64 size)
{
    return take(size, data);
}

bool huxDicomInput::skip(qint64 size)
{
    return take(size, nullptr);
}

bool huxDicomInput::peek(char *data, qint64 size)
{
    if (!ensure(size))
        return false;
    const char *from = m_inflater ? m_inflated.constData() + m_inflatedBegin
                                  : m_stored.constData() + m_storedBegin;
    std::memcpy(data, from, size_t(size));
    return true;
}

bool huxDicomInput::take(qint64 size, char *data)
{
    if (!mayDeliver(size))
        return fail(QStringLiteral("more than %1 bytes of data").arg(m_maximumBytes));
    // chunk by chunk: a large value is never buffered whole
    while (size > 0) {
        if (available() == 0 && !fill())
            return false;
        const qint64 taken = std::min(size, available());
        qsizetype &begin = m_inflater ? m_inflatedBegin : m_storedBegin;
        if (data) {
            const QByteArray &buffer = m_inflater ? m_inflated : m_stored;
            std::memcpy(data, buffer.constData() + begin, size_t(taken));
            data += taken;
        }
        begin += taken;
        m_position += taken;
        size -= taken;
    }
    return true;
}

bool huxDicomInput::atEnd()
{
    return available() == 0 && !fill() && m_error.isEmpty();
}

bool huxDicomInput::startInflating()
{
    if (m_inflater)
        return true;
    m_inflater.reset(new Inflater);
    if (!m_inflater->started)
        return fail(QStringLiteral("cannot start inflating"));
    return true;
}

bool huxDicomInput::fill()
{
    if (!m_error.isEmpty())
        return false;
    return m_inflater ? fillInflated() : fillStored();
}

bool huxDicomInput::fillStored()
{
    compact(m_stored, m_storedBegin);
    const qsizetype had = m_stored.size();
    // up to the bound, then one byte more to tell a file that holds more from
    // one that ends there
    const qint64 wanted = std::max<qint64>(std::min(chunkBytes, m_maximumBytes - m_storedRead), 1);
    m_stored.resize(had + wanted);
    const qint64 got = m_device->read(m_stored.data() + had, wanted);
    m_stored.resize(had + std::max<qint64>(got, 0));
    if (got < 0)
        return fail(QStringLiteral("read error: %1").arg(m_device->errorString()));
    m_storedRead += got;
    // deflate data may be stored bytes that inflate to nothing: they count too
    if (m_storedRead > m_maximumBytes)
        return fail(QStringLiteral("more than %1 bytes stored").arg(m_maximumBytes));
    return got > 0;
}

bool huxDicomInput::fillInflated()
{
    z_stream &stream = m_inflater->stream;
    compact(m_inflated, m_inflatedBegin);
    while (!m_inflater->finished) {
        // a stream cut short is damaged, whatever it inflated to, as for DCMTK
        if (m_stored.size() == m_storedBegin && !fillStored())
            return fail(QStringLiteral("the deflated data ends before its last block"));
        const qsizetype had = m_inflated.size();
        m_inflated.resize(had + chunkBytes);
        stream.next_in = reinterpret_cast<Bytef *>(m_stored.data() + m_storedBegin);
        stream.avail_in = uInt(m_stored.size() - m_storedBegin);
        stream.next_out = reinterpret_cast<Bytef *>(m_inflated.data() + had);
        stream.avail_out = uInt(chunkBytes);
        const qsizetype storedBefore = m_storedBegin;
        const int result = inflate(&stream, Z_NO_FLUSH);
        m_storedBegin = m_stored.size() - stream.avail_in;
        m_inflated.resize(had + chunkBytes - stream.avail_out);
        const bool progressed = m_storedBegin > storedBefore || m_inflated.size() > had;
        if (result == Z_STREAM_END)
            m_inflater->finished = true;
        else if ((result != Z_OK && result != Z_BUF_ERROR) || !progressed)
            return fail(QStringLiteral("damaged deflated data (%1)")
                            .arg(QString::fromLatin1(stream.msg ? stream.msg : "no progress")));
        if (m_inflated.size() > had)
            return true;
    }
    return false;
}

bool huxDicomInput::fail(const QString &reason)
{
    if (m_error.isEmpty())
        m_error = reason;
    return false;
}
