#include "huxSkeletonUserTracker_p.h"

#include "QSkeletonDataHelper.h"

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
    return !m_last.isNull()
        && frame.centerOfMass().vec().distanceToPoint(m_last.centerOfMass().vec())
        > maxCenterOfMassJump;
}

void huxSkeletonUserTracker::followBody(const QSkeletonData &frame)
{
    QSkeletonDataHelper::adjustSkeletonCenterOfMasses(frame, m_reference);
}

void huxSkeletonUserTracker::advance(const QSkeletonData &frame)
{
    m_current = frame;
}

void huxSkeletonUserTracker::markArmsAboutToInteract(bool left, bool right)
{
    m_current.setRightArmAboutToInteract(right);
    m_current.setLeftArmAboutToInteract(left);
}

void huxSkeletonUserTracker::anchor()
{
    m_reference = m_current;
}

void huxSkeletonUserTracker::release()
{
    m_last = m_current;
    m_reference = QSkeletonData();
}

void huxSkeletonUserTracker::resumeFrom(const QSkeletonData &reference)
{
    m_reference = reference;
}

void huxSkeletonUserTracker::forgetSkeletons()
{
    m_last = QSkeletonData();
    m_reference = QSkeletonData();
}
