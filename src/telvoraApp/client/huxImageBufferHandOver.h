#pragma once

#include "telvoraApp_export.h"

#include <QByteArray>
#include <QSize>

struct huxSharedImageBuffer;

/*!
 * The writing side of a huxSharedImageBuffer. A picture is written into a
 * buffer of this object's own (prepare()), with the record's mutex free, and
 * goes into the record by swapping buffers (handOver()): the view that reads
 * the record never waits for a picture being written.
 *
 * A picture that equals the one the record holds, bit for bit and in the
 * size of the picture and of the served window, is no new picture (an H.264
 * stream refines a still picture with frames that often change no pixel):
 * handOver() then leaves the record as it is, its pictureNumber and frameId
 * included. It compares with the pixels it handed over last, which it
 * shares with the record and which nobody writes (a writer of the record's
 * pixels gets a copy of its own); when the record holds something else, the
 * picture goes in.
 *
 * One thread only (the decoder's); the record must outlive this object.
 */
class TELVORAAPP_EXPORT huxImageBufferHandOver
{
public:
    explicit huxImageBufferHandOver(huxSharedImageBuffer *record);

    /*!
     * Room for a picture of size: size.width() * size.height() * 4 bytes of
     * B, G, R, A, rows top to bottom without padding, to be filled before
     * handOver(). Valid until the next call of either.
     */
    unsigned char *prepare(const QSize &size);

    /*!
     * The prepared picture into the record, with the served window's size and
     * the server's frame number, unless it is the picture the record holds.
     * True when the record changed (its pictureNumber went up).
     */
    bool handOver(const QSize &windowSize, quint32 frameId);

private:
    //! The record holds the prepared picture already.
    bool recordHoldsPrepared(const QSize &windowSize) const;

    huxSharedImageBuffer *m_record;
    QByteArray m_prepared;
    QSize m_preparedSize;
    // what the last hand-over put into the record: shares its pixels
    QByteArray m_handedOver;
    QSize m_handedOverSize;
    QSize m_handedOverWindowSize;
};
