#pragma once

#include "QImageUShort.h"
#include "QSkeletonDataPoint.h"
#include "huxNect_export.h"

#include <QHash>
#include <QImage>
#include <QMetaType>
#include <QObject>
#include <QSharedDataPointer>

class QDebug;
class QSkeletonDataPrivate;

/*!
 * One tracked user of one sensor frame: the joints that the sensor reports,
 * identity and provider, time stamps, per-side hand state, gesture,
 * segmentation image and arm-about-to-interact flag, and the frame's depth
 * and user maps.
 *
 * A value class with implicitly shared data: copies share one block until one
 * of them is changed (every setter detaches first). Copies may be handed
 * between threads; one instance must not be changed in two threads at once.
 *
 * Side-selecting getters that return a joint, an image, a reliability or a
 * position take the right member for RightSide and the left one for every
 * other value; hand state, gesture and the interaction flag answer only for
 * LeftSide and RightSide (HandElse, DefaultHandGesture and false otherwise),
 * and their setters ignore other sides.
 */
class HUXNECT_EXPORT QSkeletonData : public QObject
{
    Q_OBJECT
public:
    // Every enumeration is a 32-bit int: values outside the named ones (a joint
    // of unknown name, -1; gestures of recognition plug-ins) are valid too.
    enum BodyPartType : int {
        Head = 0,
        Neck = 1,
        Torso = 2,
        LeftCenteredHand = 3,
        LeftCustomCenteredHand = 4,
        LeftFingerTip = 5,
        LeftHand = 6,
        LeftWrist = 7,
        LeftElbow = 8,
        LeftShoulder = 9,
        LeftHip = 10,
        RightCenteredHand = 11,
        RightCustomCenteredHand = 12,
        RightFingerTip = 13,
        RightHand = 14,
        RightWrist = 15,
        RightElbow = 16,
        RightShoulder = 17,
        RightHip = 18,
        CenterOfMass = 19
    };
    enum QSkeletonSide : int { LeftSide = 1, RightSide = 2 };
    enum HandState : int { HandOpen = 1, HandL = 2, HandElse = 3, HandV = 4 };
    // Values other than the default are set by hand-recognition plug-ins.
    enum HandGesture : int { DefaultHandGesture = 1 };
    enum Source : int { ONI = 0, MS = 1, UnknownSource = 2 };

    QSkeletonData();
    QSkeletonData(const QSkeletonData &other);
    QSkeletonData &operator=(const QSkeletonData &other);
    ~QSkeletonData() override;

    // a copy of the stored joint, or a default point when it is not reported
    QSkeletonDataPoint bodyPart(BodyPartType type) const;
    void setBodyPart(BodyPartType type, const QSkeletonDataPoint &point);
    QHash<BodyPartType, QSkeletonDataPoint> bodyParts() const;

    QSkeletonDataPoint head() const { return bodyPart(Head); }
    QSkeletonDataPoint neck() const { return bodyPart(Neck); }
    QSkeletonDataPoint torso() const { return bodyPart(Torso); }
    QSkeletonDataPoint leftCenteredHand() const { return bodyPart(LeftCenteredHand); }
    QSkeletonDataPoint leftCustomCenteredHand() const { return bodyPart(LeftCustomCenteredHand); }
    QSkeletonDataPoint leftFingerTip() const { return bodyPart(LeftFingerTip); }
    QSkeletonDataPoint leftHand() const { return bodyPart(LeftHand); }
    QSkeletonDataPoint leftWrist() const { return bodyPart(LeftWrist); }
    QSkeletonDataPoint leftElbow() const { return bodyPart(LeftElbow); }
    QSkeletonDataPoint leftShoulder() const { return bodyPart(LeftShoulder); }
    QSkeletonDataPoint leftHip() const { return bodyPart(LeftHip); }
    QSkeletonDataPoint rightCenteredHand() const { return bodyPart(RightCenteredHand); }
    QSkeletonDataPoint rightCustomCenteredHand() const { return bodyPart(RightCustomCenteredHand); }
    QSkeletonDataPoint rightFingerTip() const { return bodyPart(RightFingerTip); }
    QSkeletonDataPoint rightHand() const { return bodyPart(RightHand); }
    QSkeletonDataPoint rightWrist() const { return bodyPart(RightWrist); }
    QSkeletonDataPoint rightElbow() const { return bodyPart(RightElbow); }
    QSkeletonDataPoint rightShoulder() const { return bodyPart(RightShoulder); }
    QSkeletonDataPoint rightHip() const { return bodyPart(RightHip); }
    QSkeletonDataPoint centerOfMass() const { return bodyPart(CenterOfMass); }

    void setHead(const QSkeletonDataPoint &p) { setBodyPart(Head, p); }
    void setNeck(const QSkeletonDataPoint &p) { setBodyPart(Neck, p); }
    void setTorso(const QSkeletonDataPoint &p) { setBodyPart(Torso, p); }
    void setLeftCenteredHand(const QSkeletonDataPoint &p) { setBodyPart(LeftCenteredHand, p); }
    void setLeftCustomCenteredHand(const QSkeletonDataPoint &p)
    {
        setBodyPart(LeftCustomCenteredHand, p);
    }
    void setLeftFingerTip(const QSkeletonDataPoint &p) { setBodyPart(LeftFingerTip, p); }
    void setLeftHand(const QSkeletonDataPoint &p) { setBodyPart(LeftHand, p); }
    void setLeftWrist(const QSkeletonDataPoint &p) { setBodyPart(LeftWrist, p); }
    void setLeftElbow(const QSkeletonDataPoint &p) { setBodyPart(LeftElbow, p); }
    void setLeftShoulder(const QSkeletonDataPoint &p) { setBodyPart(LeftShoulder, p); }
    void setLeftHip(const QSkeletonDataPoint &p) { setBodyPart(LeftHip, p); }
    void setRightCenteredHand(const QSkeletonDataPoint &p) { setBodyPart(RightCenteredHand, p); }
    void setRightCustomCenteredHand(const QSkeletonDataPoint &p)
    {
        setBodyPart(RightCustomCenteredHand, p);
    }
    void setRightFingerTip(const QSkeletonDataPoint &p) { setBodyPart(RightFingerTip, p); }
    void setRightHand(const QSkeletonDataPoint &p) { setBodyPart(RightHand, p); }
    void setRightWrist(const QSkeletonDataPoint &p) { setBodyPart(RightWrist, p); }
    void setRightElbow(const QSkeletonDataPoint &p) { setBodyPart(RightElbow, p); }
    void setRightShoulder(const QSkeletonDataPoint &p) { setBodyPart(RightShoulder, p); }
    void setRightHip(const QSkeletonDataPoint &p) { setBodyPart(RightHip, p); }
    void setCenterOfMass(const QSkeletonDataPoint &p) { setBodyPart(CenterOfMass, p); }

    QSkeletonDataPoint centeredHand(QSkeletonSide side) const;
    QSkeletonDataPoint customCenteredHand(QSkeletonSide side) const;
    QSkeletonDataPoint fingerTip(QSkeletonSide side) const;
    QSkeletonDataPoint hand(QSkeletonSide side) const;
    QSkeletonDataPoint wrist(QSkeletonSide side) const;
    QSkeletonDataPoint elbow(QSkeletonSide side) const;
    QSkeletonDataPoint shoulder(QSkeletonSide side) const;
    QSkeletonDataPoint hip(QSkeletonSide side) const;
    QImage handSegmentation(QSkeletonSide side) const;
    bool armReliable(QSkeletonSide side) const;
    QPointF normalizedHandPosition(QSkeletonSide side) const;

    HandState handState(QSkeletonSide side) const;
    HandGesture handGesture(QSkeletonSide side) const;
    bool armAboutToInteract(QSkeletonSide side) const;
    void setHandState(QSkeletonSide side, HandState state);
    void setHandGesture(QSkeletonSide side, HandGesture gesture);
    void setHandSegmentation(QSkeletonSide side, const QImage &image);
    void setArmAboutToInteract(QSkeletonSide side, bool value);

    HandState leftHandState() const;
    void setLeftHandState(HandState state);
    HandState rightHandState() const;
    void setRightHandState(HandState state);
    HandGesture leftHandGesture() const;
    void setLeftHandGesture(HandGesture gesture);
    HandGesture rightHandGesture() const;
    void setRightHandGesture(HandGesture gesture);
    QImage leftHandSegmentation() const;
    void setLeftHandSegmentation(const QImage &image);
    QImage rightHandSegmentation() const;
    void setRightHandSegmentation(const QImage &image);
    bool leftArmAboutToInteract() const;
    void setLeftArmAboutToInteract(bool value);
    bool rightArmAboutToInteract() const;
    void setRightArmAboutToInteract(bool value);

    // Hand, elbow and shoulder all have a confidence of at least
    // reliabilityThreshold (1.0); a missing joint makes the arm unreliable.
    bool leftArmReliable() const;
    bool rightArmReliable() const;

    // The hand's place in the user's reach, each coordinate in 0..1: y is 0
    // with the hand at head height or above and 1 at hip height or below; x
    // runs from half an arm span left of the head to the head (left hand) or
    // from the head to half a span right of it (right hand). A coordinate
    // whose range is empty (head at hip height, no arm span) is 0.
    QPointF normalizedLeftHandPosition() const;
    QPointF normalizedRightHandPosition() const;

    int id() const;
    void setId(int id);
    Source source() const;
    void setSource(Source source);
    qint64 timeStamp() const;
    void setTimeStamp(qint64 timeStamp);
    qint64 lastTimeStamp() const;
    void setLastTimeStamp(qint64 timeStamp);
    qint64 firstTimeStamp() const;
    void setFirstTimeStamp(qint64 timeStamp);
    double reliabilityThreshold() const;

    QImageUShort depthMap() const;
    QImageUShort userMap() const;
    // Both store the map and then clear the hand classification
    // (cleanSkeleton()): a producer sets the maps before the hand states.
    void setDepthMap(const QImageUShort &map);
    void setUserMap(const QImageUShort &map);

    // hand states to HandElse, gestures to DefaultHandGesture, segmentations to null
    void cleanSkeleton();
    // removes every joint
    void resetJoints();
    // no joint is reported
    bool isNull() const;
    // at least 14 joints are reported
    bool isComplete() const;

private:
    bool isArmReliable(const QSkeletonDataPoint &hand, const QSkeletonDataPoint &elbow,
                       const QSkeletonDataPoint &shoulder) const;
    double maxSpanX() const;
    QPointF normalizedHandPosition(const QSkeletonDataPoint &hand, const QSkeletonDataPoint &hip,
                                   QSkeletonSide side) const;

    QSharedDataPointer<QSkeletonDataPrivate> d;
};

// Equal ids, time stamps and joints (missing joints compare as default
// points); source, hand data, maps and flags are not compared.
HUXNECT_EXPORT bool operator==(const QSkeletonData &a, const QSkeletonData &b);
HUXNECT_EXPORT bool operator!=(const QSkeletonData &a, const QSkeletonData &b);
HUXNECT_EXPORT QDebug operator<<(QDebug debug, const QSkeletonData &data);
HUXNECT_EXPORT QDebug operator<<(QDebug debug, const QSkeletonData *data);

Q_DECLARE_METATYPE(QSkeletonData)
