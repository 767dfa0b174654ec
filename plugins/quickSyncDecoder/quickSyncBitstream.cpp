#include "quickSyncBitstream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

quickSyncBitstream::quickSyncBitstream() = default;

quickSyncBitstream::~quickSyncBitstream() = default;

bool quickSyncBitstream::reset()
{
    release();
    m_buffer.reset(new (std::nothrow) mfxU8[initialCapacity]);
    if (!m_buffer)
        return false;
    m_bitstream.Data = m_buffer.get();
    m_bitstream.MaxLength = initialCapacity;
    m_bitstream.DataFlag = MFX_BITSTREAM_COMPLETE_FRAME;
    return true;
}

void quickSyncBitstream::release()
{
    m_bitstream = mfxBitstream {};
    m_buffer.reset();
}

bool quickSyncBitstream::append(const QByteArray &data, mfxU32 *dropped)
{
    if (dropped)
        *dropped = 0;
    if (!m_buffer)
        return false;
    // whole frames the runtime did not take would pile up without end
    if (m_bitstream.DataLength > 0
        && quint64(m_bitstream.DataLength) + quint64(data.size()) > unreadLimit) {
        if (dropped)
            *dropped = m_bitstream.DataLength;
        m_bitstream.DataOffset = 0;
        m_bitstream.DataLength = 0;
    }
    // the unread bytes move to the front, the new ones go right behind them
    std::memmove(m_buffer.get(), m_buffer.get() + m_bitstream.DataOffset, m_bitstream.DataLength);
    m_bitstream.DataOffset = 0;
    const quint64 required = quint64(m_bitstream.DataLength) + quint64(data.size());
    if (required > m_bitstream.MaxLength && !grow(required))
        return false;
    std::memcpy(m_buffer.get() + m_bitstream.DataLength, data.constData(), size_t(data.size()));
    m_bitstream.DataLength += mfxU32(data.size());
    return true;
}

bool quickSyncBitstream::grow(quint64 required)
{
    constexpr quint64 largest = std::numeric_limits<mfxU32>::max();
    if (required > largest)
        return false;
    const quint64 capacity =
        std::min(largest, std::max(required, 2 * quint64(m_bitstream.MaxLength)));
    std::unique_ptr<mfxU8[]> larger(new (std::nothrow) mfxU8[capacity]);
    if (!larger)
        return false;
    std::memcpy(larger.get(), m_buffer.get(), m_bitstream.DataLength);
    m_buffer = std::move(larger);
    m_bitstream.Data = m_buffer.get();
    m_bitstream.MaxLength = mfxU32(capacity);
    return true;
}
