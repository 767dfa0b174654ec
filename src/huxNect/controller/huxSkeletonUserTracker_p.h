#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the huxNect API. It may change without notice.
//

#include "QSkeletonData.h"
#include "huxNect_export.h"

#include <QTimer>

/*!
 * Who the skeleton data controller follows and the skeletons it keeps of
 * them: the active user, the user whose hand poses are watched outside
 * interaction, the new-user wait (the first frames of a new active user only
 * feed the hand-pose detectors), the pending "tracked" announcement, and the
 * current, reference and last skeletons of the interaction, which change
 * only through what happens to the user: a new frame, a press, an exit.
 *
 * It decides; the controller announces. GUI thread only.
 */
class HUXNECT_TEST_EXPORT huxSkeletonUserTracker
{
public:
    huxSkeletonUserTracker();

    int activeUser() const { return m_activeUser; }
    // Follows `id`: false when it is already followed. Otherwise the skeletons
    // of the interaction are forgotten and, for a real user (not -1), the
    // new-user wait starts for `waitInterval` ms.
    bool follow(int id, int waitInterval);
    // the wait's periodic timer: the controller ends the wait on each timeout
    QTimer &newUserWaitTimer() { return m_newUserWaitTimer; }
    bool isWaitingForNewUser() const { return m_newUserWait; }
    void setWaitingForNewUser(bool waiting) { m_newUserWait = waiting; }

    // true once after each announceAgain() (and at the start): the next
    // processed frame announces the user as tracked
    bool takeTrackedAnnouncement();
    void announceAgain() { m_trackedPending = true; }

    // Watches the hand poses of `id`: true when another user's were watched
    // before, whose detections must end.
    bool watchHandPosesOf(int id);

    // the frame's centre of mass jumped from the last interaction's: another body
    bool isAnotherBody(const QSkeletonData &frame) const;

    // whose hands drive the pointer
    const QSkeletonData &current() const { return m_current; }
    // taken when an interactive state was entered
    const QSkeletonData &reference() const { return m_reference; }
    // at the last exit from an interactive state
    const QSkeletonData &last() const { return m_last; }

    // the reference follows the body of `frame`, so only arm motion relative to it counts
    void followBody(const QSkeletonData &frame);
    // `frame` drives the pointer from now on
    void advance(const QSkeletonData &frame);
    // marks on the current skeleton which arms cross the interaction boundary
    void markArmsAboutToInteract(bool left, bool right);
    // a press or touch begin: the interaction is measured against the current skeleton
    void anchor();
    // an exit from an interactive state: the current skeleton is the last one,
    // the interaction's reference is gone
    void release();
    // the interaction goes on against `reference` after its input was restarted
    void resumeFrom(const QSkeletonData &reference);
    // the last and reference skeletons are gone (another user, another mode)
    void forgetSkeletons();

private:
    QSkeletonData m_current;
    QSkeletonData m_reference;
    QSkeletonData m_last;
    QTimer m_newUserWaitTimer;
    int m_activeUser = -1;
    int m_handPoseUser = -1;
    bool m_newUserWait = false;
    bool m_trackedPending = true;
};
