#pragma once

#include "QSkeletonData.h"
#include "huxNect_export.h"

#include <QMatrix4x4>
#include <QPointF>
#include <QRectF>
#include <QScopedPointer>
#include <QString>
#include <QVector3D>

class QSkeletonDataHelperPrivate;

/*!
 * Geometry of tracked users for the pose and gesture recognizers.
 *
 * An instance binds a user skeleton and a reference skeleton of the same
 * person (for example the pose at the moment interaction began) and keeps
 * both mapped into the user's own upright frame, so that rules about "in
 * front of the body" or "above the head" do not depend on how the user leans
 * toward the sensor. The helper keeps its own (implicitly shared) copies of
 * both skeletons.
 *
 * 3-D positions are the joints' vec() values in sensor space (y up, z the
 * distance from the sensor); 2-D positions are normalised image positions.
 * The static functions are pure computations and may run in any thread.
 */
class HUXNECT_EXPORT QSkeletonDataHelper
{
public:
    enum QSkeletonArmDirection {
        ArmPointLeft = 0,
        ArmPointRight = 1,
        ArmPointUp = 2,
        ArmPointDown = 3,
        ArmPointFront = 4,
        ArmPointBack = 5,
        ArmPointUndefined = 6
    };
    enum PinchDirection { NoPinch = 0, PinchUp = 1, PinchDown = 2, PinchLeft = 3, PinchRight = 4 };
    enum SwipeDirection { SwipeUp = 0, SwipeDown = 1, SwipeLeft = 2, SwipeRight = 3, NoSwipe = 4 };

    // maps both skeletons into user space (with this class's mapping, also
    // when a subclass overrides it)
    QSkeletonDataHelper(const QSkeletonData &user, const QSkeletonData &referenceUser);
    virtual ~QSkeletonDataHelper();

    // the user and the reference as given
    const QSkeletonData &data() const;
    const QSkeletonData &referenceData() const;
    // the user and the reference mapped into user space; a null reference
    // gives a null referenceUser()
    const QSkeletonData &user() const;
    const QSkeletonData &referenceUser() const;

    // "ArmPointLeft" ... "ArmPointUndefined"; "switch error" for other values
    QString directionAsString(QSkeletonArmDirection direction) const;

    // the largest component of the direction from -> to, when it exceeds
    // `threshold` in magnitude; ArmPointUndefined otherwise and on ties
    QSkeletonArmDirection recognizeArmPointDirection(const QVector3D &from, const QVector3D &to,
                                                     double threshold) const;
    // the motion a - b, when longer than `threshold` and mostly vertical
    // (or horizontal): its direction
    PinchDirection recognizeHandPinchUpDown(const QVector3D &a, const QVector3D &b,
                                            double threshold) const;
    PinchDirection recognizeHandPinchLeftRight(const QVector3D &a, const QVector3D &b,
                                               double threshold) const;
    // the point's motion since the last frame, when at least `threshold` long;
    // a tie between x and y counts as vertical
    SwipeDirection recognizeSwipeGesture(const QSkeletonDataPoint &point, double threshold) const;
    // the hand is above `head` and the arm lies nearly in the body plane
    // (the elbow is not looked at)
    bool recognizeArmAboveHead(const QVector3D &shoulder, const QVector3D &elbow,
                               const QVector3D &hand, const QVector3D &head,
                               double tolerance) const;
    // the arm is stretched (areColinear with `colinearTolerance`) and points
    // toward or away from the sensor by at least `minDepth` (z of the unit vector)
    bool recognizeArmInFront(const QVector3D &shoulder, const QVector3D &elbow,
                             const QVector3D &hand, double colinearTolerance,
                             double minDepth) const;
    // the cosines between the segments c->d and b->c, and b->c and a->b, lie
    // strictly inside (min1, max1) and (min2, max2), and the three segments are coplanar
    bool recognizeArmAtNDegrees(const QVector3D &a, const QVector3D &b, const QVector3D &c,
                                const QVector3D &d, double min1, double max1, double min2,
                                double max2, double coplanarTolerance) const;

    // The rotation about the sensor's x axis that turns the user's
    // torso-to-head direction (of the given positions), projected on the y-z
    // plane, into +y. Rows: x axis, up, depth axis; no translation.
    static QMatrix4x4 userReferenceFrame(const QSkeletonData &data,
                                         QSkeletonDataPoint::PositionType type);
    // Maps every joint of `src` (all three vectors) with `matrix` into `dst`
    // and copies the time stamps; true when the matrix's depth axis points
    // mostly away from the sensor (normalised z above 0.7).
    static bool mapWorldToUserSpace(const QSkeletonData &src, QSkeletonData &dst,
                                    const QMatrix4x4 &matrix);

    // `roi` scaled by 2000 / distance (at most 1 by 1) and centred in the
    // unit square; unchanged for a distance of 0
    static QRectF adjustROIAccordingToUserDistanceFromSensor(double distance, const QRectF &roi);
    // shifts every joint of `data` so that its centre of mass lies on the
    // reference's; nothing when either is null
    static void adjustSkeletonCenterOfMasses(const QSkeletonData &reference, QSkeletonData &data);
    // the product of the two bodies' facing normals: 1 when they face the same way
    static double angleBetweenSkeletons(const QSkeletonData &a, const QSkeletonData &b);
    // shoulder to elbow plus elbow to centred hand
    static double armLength(const QSkeletonData &data, QSkeletonData::QSkeletonSide side);
    // the cosine between upper arm and forearm (1 for a straight arm), now
    // and at the previous frame
    static double armStretch(const QSkeletonData &data, QSkeletonData::QSkeletonSide side);
    static double lastArmStretch(const QSkeletonData &data, QSkeletonData::QSkeletonSide side);
    static QPointF clampToRect(const QPointF &point, const QRectF &rect);
    // the point relative to `rect` (0..1 inside it); a coordinate whose
    // extent is empty is 0
    static QPointF mapToNormalized(const QPointF &point, const QRectF &rect);
    // (1 - acos(x) / pi, acos(y) / pi) of a unit vector: right gives x 1,
    // up gives y 0, straight ahead (0.5, 0.5). Components beyond [-1, 1]
    // (rounding, a vector that is not a unit vector) count as -1 or 1.
    static QPointF mapDirectionToNormalizedAngularCoordinates(const QVector3D &direction);

    // From one frame of centred-hand motion: 1 when the hand moves out of the
    // body plane toward the sensor, -1 when it moves back toward the body,
    // 0 when it rests, moves along the body plane, or its line of motion
    // crosses the body plane out of the arm's reach or below the hip.
    static int detectIfArmEntersOrLeavesInteractionArea(const QSkeletonData &current,
                                                        const QSkeletonData &reference,
                                                        QSkeletonData::QSkeletonSide side);

    // Writes the two hands of `user` into `out` with their 2-D positions
    // replaced by pointer positions in `rect` (normalised), clamped into
    // `clampRect` unless that is null. The parts choose the centred hands
    // (LeftCenteredHand, RightCenteredHand) or the custom centred hands (any
    // other value); `out` also takes the user's time stamps.
    //
    // Angular forms: each hand's direction from its origin, in the
    // reference's upright frame, as angular coordinates shifted by `offset`
    // degrees (x mirrored for the left hand). The origins of the forms 1 and
    // 2 are the reference's shoulders; form 1 derives the offset from the
    // reference's shoulder width and arm length.
    static void mapSkeletonCenteredHandPositionsToNormalizedAngularCoordinates(
        const QSkeletonData &user, const QSkeletonData &reference, QSkeletonData &out,
        const QSkeletonData::BodyPartType &leftPart, const QSkeletonData::BodyPartType &rightPart,
        const QVector3D &leftOrigin, const QVector3D &rightOrigin, const QPointF &offset,
        const QRectF &rect, const QRectF &clampRect);
    static void mapSkeletonCenteredHandPositionsToNormalizedAngularCoordinates1(
        const QSkeletonData &user, const QSkeletonData &reference, QSkeletonData &out,
        const QSkeletonData::BodyPartType &leftPart, const QSkeletonData::BodyPartType &rightPart,
        const QRectF &rect, const QRectF &clampRect);
    static void mapSkeletonCenteredHandPositionsToNormalizedAngularCoordinates2(
        const QSkeletonData &user, const QSkeletonData &reference, QSkeletonData &out,
        const QSkeletonData::BodyPartType &leftPart, const QSkeletonData::BodyPartType &rightPart,
        const QPointF &offset, const QRectF &rect, const QRectF &clampRect);

    // Scaled forms: each hand's image position relative to its shoulder's
    // (recentred on 0.5), shifted by `offset` / 180, in `rect` shrunk or
    // grown by the reference's distance from the sensor.
    static void mapSkeletonCenteredHandPositionsToNormalizedScaledCoordinatesWrtUserDistance(
        const QSkeletonData &user, const QSkeletonData &reference, QSkeletonData &out,
        const QSkeletonData::BodyPartType &leftPart, const QSkeletonData::BodyPartType &rightPart,
        const QPointF &offset, const QRectF &rect, const QRectF &clampRect);
    static void mapSkeletonCenteredHandPositionsToNormalizedScaledCoordinatesWrtUserDistance1(
        const QSkeletonData &user, const QSkeletonData &reference, QSkeletonData &out,
        const QSkeletonData::BodyPartType &leftPart, const QSkeletonData::BodyPartType &rightPart,
        const QRectF &rect, const QRectF &clampRect);
    static void mapSkeletonCenteredHandPositionsToNormalizedScaledCoordinatesWrtUserDistance2(
        const QSkeletonData &user, const QSkeletonData &reference, QSkeletonData &out,
        const QSkeletonData::BodyPartType &leftPart, const QSkeletonData::BodyPartType &rightPart,
        const QPointF &offset, const QRectF &rect, const QRectF &clampRect);

protected:
    // `dst` takes the time stamps of `src` and every joint of `src` mapped
    // with its own upright frame (current, last and first positions each with
    // the frame of those positions); 2-D positions and the current confidence
    // are copied, the last and first confidences are 0. A null `src` first
    // empties `dst`.
    virtual void mapWorldToUserSpace(const QSkeletonData &src, QSkeletonData &dst);

private:
    Q_DISABLE_COPY(QSkeletonDataHelper)
    QScopedPointer<QSkeletonDataHelperPrivate> d;
};
