#include "huxSkeletonUserTracker_p.h"

namespace {
// a jump of the centre of mass beyond this between two frames is another body
constexpr double maxCenterOfMassJump = 1000.0;
} // namespace

huxSkeletonUserTracker::huxSkeletonUserTracker()
{
    m_newUserWaitTimer.setSingleShot(false);
}

bool huxSkeletonUserTracker::follow(int id, int waitInterval)
{
    if (id == m_activeUser)
        return false;
    m_activeUser = id;
    forgetSkeletons();
    if (id != -1) {
        m_newUserWait = true;
        m_newUserWaitTimer.start(waitInterval);
    }
    return true;
}

bool huxSkeletonUserTracker::takeTrackedAnnouncement()
{
    const bool pending = m_trackedPending;
    m_trackedPending = false;
    return pending;
}

bool huxSkeletonUserTracker::watchHandPosesOf(int id)
{
    if (id == m_handPoseUser)
        return false;
    const bool watchedAnother = m_handPoseUser != -1;
    m_handPoseUser = id;
    return watchedAnother;
}

bool huxSkeletonUserTracker::isAnotherBody(const QSkeletonData &frame) const
{
    return !last.isNull()
        && frame.centerOfMass().vec().distanceToPoint(last.centerOfMass().vec())
        > maxCenterOfMassJump;
}

void huxSkeletonUserTracker::forgetSkeletons()
{
    last = QSkeletonData();
    reference = QSkeletonData();
}
