#pragma once

#include <mfx/mfxstructures.h>

#include <QByteArray>

#include <memory>

/*!
 * The decoder's input buffer: an mfxBitstream flagged as holding complete
 * frames, whose buffer grows so that every appended frame fits whole.
 *
 * The SDK reads a complete-frame bitstream as whole access units: a frame
 * handed over in parts would be decoded from its first part alone.
 *
 * What the runtime leaves unread is kept for the next call only while it and
 * the new frame fit into unreadLimit bytes together; beyond that the unread
 * bytes are input the runtime will never take, and they are dropped, so the
 * buffer holds at most unreadLimit bytes or one frame larger than that.
 */
class quickSyncBitstream
{
public:
    //! The capacity a new buffer starts with.
    static constexpr mfxU32 initialCapacity = 0x100000;
    //! The most bytes kept when the runtime leaves bytes unread.
    static constexpr mfxU32 unreadLimit = initialCapacity;

    quickSyncBitstream();
    ~quickSyncBitstream();

    //! Empties the bitstream and gives it a buffer of initialCapacity; false without memory.
    bool reset();
    //! Frees the buffer.
    void release();

    /*!
     * Appends data behind the bytes the decoder has not read yet, growing the
     * buffer when needed. When the unread bytes and data together exceed
     * unreadLimit, the unread bytes are dropped first and their number is
     * stored in dropped (0 otherwise). False, with nothing appended, when the
     * buffer cannot grow.
     */
    bool append(const QByteArray &data, mfxU32 *dropped = nullptr);

    mfxBitstream *get() { return &m_bitstream; }
    mfxU32 capacity() const { return m_bitstream.MaxLength; }

private:
    Q_DISABLE_COPY(quickSyncBitstream)
    bool grow(quint64 required);

    std::unique_ptr<mfxU8[]> m_buffer;
    mfxBitstream m_bitstream {};
};
