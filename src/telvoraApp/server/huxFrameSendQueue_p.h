#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraApp API. It may change without notice.
//

#include "FramePacket.h"

#include <QList>
#include <QSharedPointer>

/*!
 * The frames of one video connection that wait to be written, oldest first.
 *
 * When the connection falls behind, frames a client can no longer use are
 * dropped: a client decodes from the newest start frame of a stream, or else
 * from the newest intra frame, so every frame before that one is stale.
 */
class huxFrameSendQueue
{
public:
    using Frame = QSharedPointer<FramePacket>;

    void append(const Frame &frame) { m_frames.append(frame); }
    //! The oldest frame, taken out; null when the queue is empty.
    Frame takeOldest();
    int size() const { return int(m_frames.size()); }
    bool isEmpty() const { return m_frames.isEmpty(); }

    /*!
     * Removes the frames before the newest start frame, or, when there is
     * none or it is the oldest, before the newest intra frame. Returns how
     * many were removed.
     */
    int dropStaleFrames();

private:
    QList<Frame> m_frames;
};
