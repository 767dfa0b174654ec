#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the huxNect API. It may change without notice.
//

#include "QVeltapTouchData.h"
#include "huxNect_export.h"

#include <QList>

/*!
 * What one sensor frame means for the hover data controller: which of its
 * fingers count and touch, and where the state machine goes.
 *
 * classify() keeps the usable fingers of a raw frame and marks each as
 * touching or not, with its proximity to the plane; the decision made from
 * the classified fingers names the hand (none, open, pointing), the
 * interaction (no, one or several touching fingers) and what the frame tells
 * the open-hand detection. Values only: nothing is sent or stored.
 */
class HUXNECT_TEST_EXPORT huxHoverFrameDecision
{
public:
    using Finger = QVeltapTouchData::Finger;

    //! What the controller is doing as the frame arrives.
    struct Context
    {
        //! The finger of the running press, -1 without one: it keeps touching within the
        //! hysteresis.
        int touchFingerId = -1;
        //! How far in front of the plane the pressing finger still touches; NaN for none.
        double hysteresis = 0.0;
        //! Fingers farther in front of the plane than this are dropped.
        double maximumDistance = 0.0;
        bool singleInteractive = false;
        //! MULTI INTERACTIVE itself, not MULTI BUT SINGLE INTERACTIVE.
        bool multiInteractive = false;
    };

    enum Hand { NoHand, OpenHand, PointingHand };
    enum Interaction { NoInteraction, SingleInteraction, MultiInteraction };
    //! What the frame tells the open-hand detection.
    enum PoseStep {
        RestartPoseDetection, //!< the hand moves too fast to be held still
        PointingPose,
        OpenPose
    };

    /*!
     * The fingers of \a raw with a determined pose and within the maximum
     * distance, each with its touching flag and proximity. While one finger
     * presses, the others within a band behind it touch too.
     */
    static QList<Finger> classify(const QList<Finger> &raw, const Context &context);

    //! The decision for \a fingers, classified, with \a touchFingerId the finger of the running
    //! press.
    huxHoverFrameDecision(const QList<Finger> &fingers, int touchFingerId);

    Hand hand() const { return m_hand; }
    Interaction interaction() const { return m_interaction; }
    PoseStep poseStep() const { return m_poseStep; }

    //! The id of the first touching finger of \a fingers, -1 without one.
    static int firstTouchingId(const QList<Finger> &fingers);
    //! The finger nearest to the plane; false without one.
    static bool mainFinger(const QList<Finger> &fingers, Finger *main);

private:
    Hand m_hand = NoHand;
    Interaction m_interaction = NoInteraction;
    PoseStep m_poseStep = PointingPose;
};
