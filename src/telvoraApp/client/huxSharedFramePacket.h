#pragma once

#include "telvoraApp_export.h"

#include "FramePacket.h"

#include <QList>
#include <QMutex>
#include <QSharedPointer>

/*!
 * The frame queue between the video receiver (video thread) and the decoder
 * worker (decoder thread).
 *
 * Both fields are read and written with mutex held only. append() and
 * takeBatch() lock it themselves and never hold it while a packet is parsed
 * or decoded. Packets are shared, so one pruned from the queue while still
 * referenced elsewhere stays valid until its last reference goes.
 */
class TELVORAAPP_EXPORT huxSharedFramePacket
{
public:
    //! More packets than this left after the key-point pass count as an overflow.
    static constexpr int QueueLimit = 100;
    //! At most this many packets are taken for one decoder batch.
    static constexpr int MaxBatchSize = 10;

    struct AppendResult
    {
        int queuedBefore = 0; //!< packets queued before the new one
        int dropped = 0; //!< packets removed by the pruning
        //! of these, packets removed by the overflow pass: lost, not
        //! superseded by a newer key point (an image codec prunes every
        //! older frame that way, as it should)
        int lost = 0;
        bool overflow = false; //!< the overflow pass removed packets: a key frame is needed
    };

    huxSharedFramePacket();
    ~huxSharedFramePacket();

    /*!
     * Appends the packet, then prunes the queue when it holds more than twice
     * QueueLimit packets or the new packet is intra-coded: everything older
     * than the newest key point (intra-coded packet or start frame) goes, but
     * the newest start frame stays. When more than QueueLimit packets remain,
     * the oldest packets that are not start frames go until QueueLimit remain.
     */
    AppendResult append(const QSharedPointer<FramePacket> &packet);

    //! Removes and returns the MaxBatchSize oldest packets, or all when fewer are queued.
    QList<QSharedPointer<FramePacket>> takeBatch();

    QMutex mutex;
    QList<QSharedPointer<FramePacket>> packets; //!< oldest first

private:
    Q_DISABLE_COPY(huxSharedFramePacket)

    void pruneToNewestKeyPoint();
    bool pruneToQueueLimit();
};
