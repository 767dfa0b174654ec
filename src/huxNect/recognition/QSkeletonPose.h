#pragma once

#include "huxNect_export.h"

class QSkeletonPoseManager;

/*!
 * The result of one pose recognizer for one skeleton frame.
 *
 * The three-valued result is kept as a confidence: 1.0 detected, 0.5
 * undetermined (the joints the rule needs are not reliable), 0.0 not
 * detected. Reading it back, below 0.2 is NotDetected, above 0.8 Detected,
 * anything between (inclusive) Undetermined.
 */
class HUXNECT_EXPORT QSkeletonPose
{
public:
    enum Result : int { NotDetected = 0, Detected = 1, Undetermined = 2 };

    // Types from CustomSkeletonPose upwards are poses whose result object
    // the recognizer creates itself.
    enum QSkeletonPoseType : int {
        NoPose = 0,
        LeftArmInsidePointLeftArea = 1,
        LeftArmInsidePointUpArea = 2,
        RightArmInsidePointRightArea = 3,
        RightArmInsidePointUpArea = 4,
        LeftHandPinchUp = 5,
        LeftHandPinchDown = 6,
        LeftHandPinchLeft = 7,
        LeftHandPinchRight = 8,
        RightHandPinchUp = 9,
        RightHandPinchDown = 10,
        RightHandPinchLeft = 11,
        RightHandPinchRight = 12,
        LeftArmInFront = 13,
        RightArmInFront = 14,
        LeftArmSwipeUp = 15,
        LeftArmSwipeDown = 16,
        LeftArmSwipeLeft = 17,
        LeftArmSwipeRight = 18,
        RightArmSwipeUp = 19,
        RightArmSwipeDown = 20,
        RightArmSwipeLeft = 21,
        RightArmSwipeRight = 22,
        RightArmDefaultPose = 23,
        LeftArmDefaultPose = 24,
        LeftArmInFrontClickArea = 25,
        RightArmInFrontClickArea = 26,
        ActivationPose = 27,
        CustomSkeletonPose = 256
    };

    virtual ~QSkeletonPose();
    virtual QSkeletonPoseType poseType() const = 0;

    float confidence() const { return m_confidence; }
    Result state() const;
    bool isDetected() const { return state() == Detected; }
    bool isUndetermined() const { return state() == Undetermined; }

protected:
    explicit QSkeletonPose(float confidence = 0.0f);
    void setConfidence(float confidence) { m_confidence = confidence; }
    void setState(Result result);

private:
    // the manager stores each recognizer's answer in the pose it hands out
    friend class QSkeletonPoseManager;

    float m_confidence;
};
