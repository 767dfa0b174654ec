#include "huxFrameSendQueue_p.h"

huxFrameSendQueue::Frame huxFrameSendQueue::takeOldest()
{
    return m_frames.isEmpty() ? Frame() : m_frames.takeFirst();
}

int huxFrameSendQueue::dropStaleFrames()
{
    int lastStart = -1;
    int lastIntra = -1;
    for (int index = 0; index < m_frames.size(); ++index) {
        if (m_frames.at(index)->isStartFrame())
            lastStart = index;
        if (m_frames.at(index)->isIntraCoded())
            lastIntra = index;
    }
    // A start frame that is already the oldest leaves the choice to the
    // newest intra frame, which may then drop the start frame too.
    const int firstKept = lastStart > 0 ? lastStart : lastIntra;
    if (firstKept <= 0)
        return 0;
    m_frames.erase(m_frames.begin(), m_frames.begin() + firstKept);
    return firstKept;
}
