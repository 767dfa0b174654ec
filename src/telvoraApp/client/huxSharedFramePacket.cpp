#include "huxSharedFramePacket.h"

#include <QMutexLocker>

#include <utility>

huxSharedFramePacket::huxSharedFramePacket() = default;

huxSharedFramePacket::~huxSharedFramePacket() = default;

huxSharedFramePacket::AppendResult
huxSharedFramePacket::append(const QSharedPointer<FramePacket> &packet)
{
    QMutexLocker locker(&mutex);
    AppendResult result;
    result.queuedBefore = packets.size();
    packets.append(packet);

    const int sizeBeforePruning = packets.size();
    if (sizeBeforePruning > 2 * QueueLimit || packet->isIntraCoded()) {
        pruneToNewestKeyPoint();
        const int sizeAtKeyPoint = packets.size();
        result.overflow = pruneToQueueLimit();
        result.lost = sizeAtKeyPoint - packets.size();
    }
    result.dropped = sizeBeforePruning - packets.size();
    return result;
}

QList<QSharedPointer<FramePacket>> huxSharedFramePacket::takeBatch()
{
    QMutexLocker locker(&mutex);
    if (packets.size() <= MaxBatchSize)
        return std::exchange(packets, {});
    const QList<QSharedPointer<FramePacket>> batch = packets.mid(0, MaxBatchSize);
    packets.erase(packets.begin(), packets.begin() + MaxBatchSize);
    return batch;
}

void huxSharedFramePacket::pruneToNewestKeyPoint()
{
    // Walk from the newest packet back: keep everything down to the newest key
    // point, and the newest start frame wherever it is.
    bool keyPointPassed = false;
    bool startFrameSeen = false;
    for (int i = packets.size() - 1; i >= 0; --i) {
        const FramePacket &packet = *packets.at(i);
        bool keep;
        if (packet.isStartFrame()) {
            keep = !startFrameSeen;
            if (keep)
                startFrameSeen = keyPointPassed = true;
        } else if (packet.isIntraCoded()) {
            keep = !keyPointPassed;
            keyPointPassed = true;
        } else {
            keep = !keyPointPassed;
        }
        if (!keep)
            packets.removeAt(i);
    }
}

bool huxSharedFramePacket::pruneToQueueLimit()
{
    bool removed = false;
    for (int i = 0; i < packets.size() && packets.size() > QueueLimit;) {
        if (packets.at(i)->isStartFrame()) {
            ++i;
        } else {
            packets.removeAt(i);
            removed = true;
        }
    }
    return removed;
}
