#include "QSkeletonDataHelper.h"

#include "huxMathHelper.h"

#include <QVector4D>
#include <QtMath>
#include <cmath>
#include <functional>

class QSkeletonDataHelperPrivate
{
public:
    // copies, so that a temporary handed to the constructor cannot dangle
    QSkeletonData user;
    QSkeletonData referenceUser;
    QSkeletonData mappedUser;
    QSkeletonData mappedReferenceUser;
};

namespace {
using Side = QSkeletonData::QSkeletonSide;
using Part = QSkeletonData::BodyPartType;

constexpr double radiansToDegrees = 57.2957795;

// acos of a value that should be a cosine; rounding or a bad measure can
// carry it past +-1, which counts as +-1 (a non-number counts as 1)
double boundedAcos(double cosine)
{
    return std::acos(huxMathHelper::clamp(cosine, -1.0, 1.0));
}

QVector3D depthAxis(const QMatrix4x4 &frame)
{
    return frame.row(2).toVector3D();
}

void copyTimeStamps(const QSkeletonData &src, QSkeletonData &dst)
{
    dst.setTimeStamp(src.timeStamp());
    dst.setLastTimeStamp(src.lastTimeStamp());
    dst.setFirstTimeStamp(src.firstTimeStamp());
}

void mapJoints(const QSkeletonData &src, QSkeletonData &dst, const QMatrix4x4 &current,
               const QMatrix4x4 &last, const QMatrix4x4 &first)
{
    copyTimeStamps(src, dst);
    const auto parts = src.bodyParts();
    for (auto it = parts.cbegin(); it != parts.cend(); ++it) {
        const QSkeletonDataPoint &p = it.value();
        dst.setBodyPart(it.key(),
                        QSkeletonDataPoint(p.pos(), p.lastPos(), p.firstPos(), current.map(p.vec()),
                                           last.map(p.lastVec()), first.map(p.firstVec()),
                                           p.confidence(), 0.0, 0.0));
    }
}

Part leftHandPart(Part requested)
{
    return requested == QSkeletonData::LeftCenteredHand ? QSkeletonData::LeftCenteredHand
                                                        : QSkeletonData::LeftCustomCenteredHand;
}

Part rightHandPart(Part requested)
{
    return requested == QSkeletonData::RightCenteredHand ? QSkeletonData::RightCenteredHand
                                                         : QSkeletonData::RightCustomCenteredHand;
}

// Writes both chosen hands of `user` into `out`, each with its three 2-D
// positions computed by `position` (hand point, which position), and the
// user's time stamps.
void writeHands(const QSkeletonData &user, QSkeletonData &out, Part leftPart, Part rightPart,
                const std::function<QPointF(const QSkeletonDataPoint &, Side,
                                            QSkeletonDataPoint::PositionType)> &position)
{
    const auto write = [&](Part part, Side side) {
        QSkeletonDataPoint hand = user.bodyPart(part);
        const QPointF current = position(hand, side, QSkeletonDataPoint::Current);
        const QPointF last = position(hand, side, QSkeletonDataPoint::Last);
        const QPointF first = position(hand, side, QSkeletonDataPoint::First);
        hand.setPos(current);
        hand.setLastPos(last);
        hand.setFirstPos(first);
        out.setBodyPart(part, hand);
    };
    write(leftHandPart(leftPart), QSkeletonData::LeftSide);
    write(rightHandPart(rightPart), QSkeletonData::RightSide);
    copyTimeStamps(user, out);
}

QPointF finishPosition(const QPointF &position, const QRectF &rect, const QRectF &clampRect)
{
    const QPointF normalized = QSkeletonDataHelper::mapToNormalized(position, rect);
    return clampRect.isNull() ? normalized
                              : QSkeletonDataHelper::clampToRect(normalized, clampRect);
}

// the shoulder-width correction of the forms ending in 1, in degrees
QPointF shoulderOffset(const QSkeletonData &reference)
{
    const double halfWidth = (reference.rightShoulder().vec() - reference.neck().vec()).length();
    const double arm = QSkeletonDataHelper::armLength(reference, QSkeletonData::RightSide);
    // without an arm the shoulder takes the whole reach
    const double ratio = arm > 0.0 ? halfWidth / arm : 1.0;
    return QPointF((90.0 - boundedAcos(ratio) * radiansToDegrees), 0.0);
}
} // namespace

QSkeletonDataHelper::QSkeletonDataHelper(const QSkeletonData &user,
                                         const QSkeletonData &referenceUser)
    : d(new QSkeletonDataHelperPrivate)
{
    d->user = user;
    d->referenceUser = referenceUser;
    QSkeletonDataHelper::mapWorldToUserSpace(d->user, d->mappedUser);
    QSkeletonDataHelper::mapWorldToUserSpace(d->referenceUser, d->mappedReferenceUser);
}

QSkeletonDataHelper::~QSkeletonDataHelper() = default;

const QSkeletonData &QSkeletonDataHelper::data() const
{
    return d->user;
}

const QSkeletonData &QSkeletonDataHelper::referenceData() const
{
    return d->referenceUser;
}

const QSkeletonData &QSkeletonDataHelper::user() const
{
    return d->mappedUser;
}

const QSkeletonData &QSkeletonDataHelper::referenceUser() const
{
    return d->mappedReferenceUser;
}

QString QSkeletonDataHelper::directionAsString(QSkeletonArmDirection direction) const
{
    switch (direction) {
    case ArmPointLeft:
        return QStringLiteral("ArmPointLeft");
    case ArmPointRight:
        return QStringLiteral("ArmPointRight");
    case ArmPointUp:
        return QStringLiteral("ArmPointUp");
    case ArmPointDown:
        return QStringLiteral("ArmPointDown");
    case ArmPointFront:
        return QStringLiteral("ArmPointFront");
    case ArmPointBack:
        return QStringLiteral("ArmPointBack");
    case ArmPointUndefined:
        return QStringLiteral("ArmPointUndefined");
    }
    return QStringLiteral("switch error");
}

QMatrix4x4 QSkeletonDataHelper::userReferenceFrame(const QSkeletonData &data,
                                                   QSkeletonDataPoint::PositionType type)
{
    QVector3D up = huxMathHelper::direction(data.torso().vec(type), data.head().vec(type));
    up.setX(0.0f);
    up.normalize();
    const QVector3D x = QVector3D(up.y(), -up.x(), 0.0f).normalized();
    const QVector3D z = QVector3D::crossProduct(x, up);
    QMatrix4x4 frame;
    frame.setRow(0, QVector4D(x, 0.0f));
    frame.setRow(1, QVector4D(up, 0.0f));
    frame.setRow(2, QVector4D(z, 0.0f));
    frame.setRow(3, QVector4D(0.0f, 0.0f, 0.0f, 1.0f));
    return frame;
}

void QSkeletonDataHelper::mapWorldToUserSpace(const QSkeletonData &src, QSkeletonData &dst)
{
    if (src.isNull())
        dst = QSkeletonData();
    mapJoints(src, dst, userReferenceFrame(src, QSkeletonDataPoint::Current),
              userReferenceFrame(src, QSkeletonDataPoint::Last),
              userReferenceFrame(src, QSkeletonDataPoint::First));
}

bool QSkeletonDataHelper::mapWorldToUserSpace(const QSkeletonData &src, QSkeletonData &dst,
                                              const QMatrix4x4 &matrix)
{
    mapJoints(src, dst, matrix, matrix, matrix);
    return depthAxis(matrix).normalized().z() > 0.7f;
}

QRectF QSkeletonDataHelper::adjustROIAccordingToUserDistanceFromSensor(double distance,
                                                                       const QRectF &roi)
{
    if (distance == 0.0)
        return roi;
    const double factor = 2000.0 / distance;
    const double width = qMax(qMin(roi.width() * factor, 1.0), 0.0);
    const double height = qMax(qMin(roi.height() * factor, 1.0), 0.0);
    return QRectF(0.5 * (1.0 - width), 0.5 * (1.0 - height), width, height);
}

void QSkeletonDataHelper::adjustSkeletonCenterOfMasses(const QSkeletonData &reference,
                                                       QSkeletonData &data)
{
    if (reference.isNull() || data.isNull())
        return;
    const QSkeletonDataPoint to = reference.centerOfMass();
    const QSkeletonDataPoint from = data.centerOfMass();
    const QVector3D vec = to.vec() - from.vec();
    const QVector3D lastVec = to.lastVec() - from.lastVec();
    const QVector3D firstVec = to.firstVec() - from.firstVec();
    const QPointF pos = to.pos() - from.pos();
    const QPointF lastPos = to.lastPos() - from.lastPos();
    const QPointF firstPos = to.firstPos() - from.firstPos();
    const auto parts = data.bodyParts();
    for (auto it = parts.cbegin(); it != parts.cend(); ++it) {
        const QSkeletonDataPoint &p = it.value();
        data.setBodyPart(it.key(),
                         QSkeletonDataPoint(p.pos() + pos, p.lastPos() + lastPos,
                                            p.firstPos() + firstPos, p.vec() + vec,
                                            p.lastVec() + lastVec, p.firstVec() + firstVec,
                                            p.confidence(), 0.0, 0.0));
    }
}

double QSkeletonDataHelper::angleBetweenSkeletons(const QSkeletonData &a, const QSkeletonData &b)
{
    const auto normal = [](const QSkeletonData &s) {
        return QVector3D::crossProduct(
            huxMathHelper::direction(s.leftShoulder().vec(), s.rightShoulder().vec()),
            huxMathHelper::direction(s.torso().vec(), s.neck().vec()));
    };
    return double(QVector3D::dotProduct(normal(a), normal(b)));
}

double QSkeletonDataHelper::armLength(const QSkeletonData &data, QSkeletonData::QSkeletonSide side)
{
    const QVector3D elbow = data.elbow(side).vec();
    return double((data.shoulder(side).vec() - elbow).length())
        + double((elbow - data.centeredHand(side).vec()).length());
}

double QSkeletonDataHelper::armStretch(const QSkeletonData &data, QSkeletonData::QSkeletonSide side)
{
    const QVector3D elbow = data.elbow(side).vec();
    return huxMathHelper::angle(data.shoulder(side).vec(), elbow, elbow, data.hand(side).vec());
}

double QSkeletonDataHelper::lastArmStretch(const QSkeletonData &data,
                                           QSkeletonData::QSkeletonSide side)
{
    const QVector3D elbow = data.elbow(side).lastVec();
    return huxMathHelper::angle(data.shoulder(side).lastVec(), elbow, elbow,
                                data.hand(side).lastVec());
}

QPointF QSkeletonDataHelper::clampToRect(const QPointF &point, const QRectF &rect)
{
    return QPointF(huxMathHelper::clamp(point.x(), rect.left(), rect.right()),
                   huxMathHelper::clamp(point.y(), rect.top(), rect.bottom()));
}

QPointF QSkeletonDataHelper::mapToNormalized(const QPointF &point, const QRectF &rect)
{
    return QPointF(rect.width() != 0.0 ? (point.x() - rect.left()) / rect.width() : 0.0,
                   rect.height() != 0.0 ? (point.y() - rect.top()) / rect.height() : 0.0);
}

QPointF QSkeletonDataHelper::mapDirectionToNormalizedAngularCoordinates(const QVector3D &direction)
{
    return QPointF(1.0 - boundedAcos(double(direction.x())) / M_PI,
                   boundedAcos(double(direction.y())) / M_PI);
}

int QSkeletonDataHelper::detectIfArmEntersOrLeavesInteractionArea(const QSkeletonData &current,
                                                                  const QSkeletonData &reference,
                                                                  QSkeletonData::QSkeletonSide side)
{
    const QSkeletonDataPoint hand = current.centeredHand(side);
    QVector3D motion = hand.vec() - hand.lastVec();
    const double speed = double(motion.length());
    if (speed < 3.0)
        return 0;

    const QVector3D normal = depthAxis(userReferenceFrame(reference, QSkeletonDataPoint::Current));
    motion.normalize();
    const double cosine = double(QVector3D::dotProduct(motion, normal));
    if (std::abs(cosine) < 1e-6)
        return 0;

    // where the line of motion crosses the body plane through the torso
    const double t =
        -double(QVector3D::dotProduct(hand.lastVec() - reference.torso().vec(), normal)) / cosine;
    const QVector3D crossing = hand.lastVec() + float(t) * motion;

    const double distance = double((crossing - reference.neck().vec()).length());
    double reach = 1.0;
    if (speed >= 10.0 && speed < 25.0)
        reach = 1.0 - (speed - 10.0) / 15.0 * 0.25;
    if (distance > armLength(reference, side) * reach)
        return 0;
    if (reference.leftHip().vec().y() > crossing.y())
        return 0;
    return t < 0.0 ? 1 : -1;
}

QSkeletonDataHelper::QSkeletonArmDirection
QSkeletonDataHelper::recognizeArmPointDirection(const QVector3D &from, const QVector3D &to,
                                                double threshold) const
{
    const QVector3D d = huxMathHelper::direction(from, to);
    const double x = double(d.x()), y = double(d.y()), z = double(d.z());
    const double ax = std::abs(x), ay = std::abs(y), az = std::abs(z);
    if (ax > 1e-4 && ax > ay && ax > az)
        return x > threshold ? ArmPointRight : x < -threshold ? ArmPointLeft : ArmPointUndefined;
    if (ay > 1e-4 && ax < ay && ay > az)
        return y > threshold ? ArmPointUp : y < -threshold ? ArmPointDown : ArmPointUndefined;
    if (ax < az && ay < az && az > 1e-4)
        return z < -threshold ? ArmPointFront : z > threshold ? ArmPointBack : ArmPointUndefined;
    return ArmPointUndefined;
}

QSkeletonDataHelper::PinchDirection
QSkeletonDataHelper::recognizeHandPinchUpDown(const QVector3D &a, const QVector3D &b,
                                              double threshold) const
{
    const QVector3D v = a - b;
    if (double(v.length()) > threshold && std::abs(v.normalized().y()) > 0.8f)
        return v.y() > 0.0f ? PinchUp : PinchDown;
    return NoPinch;
}

QSkeletonDataHelper::PinchDirection
QSkeletonDataHelper::recognizeHandPinchLeftRight(const QVector3D &a, const QVector3D &b,
                                                 double threshold) const
{
    const QVector3D v = a - b;
    if (double(v.length()) > threshold && std::abs(v.normalized().x()) > 0.8f)
        return v.x() > 0.0f ? PinchRight : PinchLeft;
    return NoPinch;
}

QSkeletonDataHelper::SwipeDirection
QSkeletonDataHelper::recognizeSwipeGesture(const QSkeletonDataPoint &point, double threshold) const
{
    const QVector3D v = point.vec() - point.lastVec();
    if (threshold > double(v.length()))
        return NoSwipe;
    if (std::abs(v.x()) > std::abs(v.y()))
        return v.x() > 0.0f ? SwipeRight : SwipeLeft;
    return v.y() > 0.0f ? SwipeUp : SwipeDown;
}

bool QSkeletonDataHelper::recognizeArmAboveHead(const QVector3D &shoulder, const QVector3D &,
                                                const QVector3D &hand, const QVector3D &head,
                                                double tolerance) const
{
    return hand.y() > head.y()
        && tolerance > std::abs(double(huxMathHelper::direction(hand, shoulder).z()));
}

bool QSkeletonDataHelper::recognizeArmInFront(const QVector3D &shoulder, const QVector3D &elbow,
                                              const QVector3D &hand, double colinearTolerance,
                                              double minDepth) const
{
    return huxMathHelper::areColinear(shoulder, elbow, hand, colinearTolerance)
        && std::abs(double(huxMathHelper::direction(shoulder, hand).z())) >= minDepth;
}

bool QSkeletonDataHelper::recognizeArmAtNDegrees(const QVector3D &a, const QVector3D &b,
                                                 const QVector3D &c, const QVector3D &d,
                                                 double min1, double max1, double min2, double max2,
                                                 double coplanarTolerance) const
{
    const QVector3D d1 = huxMathHelper::direction(c, d);
    const QVector3D d2 = huxMathHelper::direction(b, c);
    const QVector3D d3 = huxMathHelper::direction(a, b);
    const double p1 = double(QVector3D::dotProduct(d1, d2));
    const double p2 = double(QVector3D::dotProduct(d2, d3));
    return min1 < p1 && p1 < max1 && min2 < p2 && p2 < max2
        && huxMathHelper::areCoplanar(d1, d2, d3, coplanarTolerance);
}

void QSkeletonDataHelper::mapSkeletonCenteredHandPositionsToNormalizedAngularCoordinates(
    const QSkeletonData &user, const QSkeletonData &reference, QSkeletonData &out,
    const QSkeletonData::BodyPartType &leftPart, const QSkeletonData::BodyPartType &rightPart,
    const QVector3D &leftOrigin, const QVector3D &rightOrigin, const QPointF &offset,
    const QRectF &rect, const QRectF &clampRect)
{
    const QMatrix4x4 frame = userReferenceFrame(reference, QSkeletonDataPoint::Current);
    const QPointF shift = offset / 180.0;
    writeHands(
        user, out, leftPart, rightPart,
        [&](const QSkeletonDataPoint &hand, Side side, QSkeletonDataPoint::PositionType type) {
            const bool right = side == QSkeletonData::RightSide;
            const QVector3D origin = right ? rightOrigin : leftOrigin;
            const QVector3D direction = frame.mapVector((hand.vec(type) - origin).normalized());
            const QPointF sideShift(right ? shift.x() : -shift.x(), shift.y());
            return finishPosition(mapDirectionToNormalizedAngularCoordinates(direction) + sideShift,
                                  rect, clampRect);
        });
}

void QSkeletonDataHelper::mapSkeletonCenteredHandPositionsToNormalizedAngularCoordinates1(
    const QSkeletonData &user, const QSkeletonData &reference, QSkeletonData &out,
    const QSkeletonData::BodyPartType &leftPart, const QSkeletonData::BodyPartType &rightPart,
    const QRectF &rect, const QRectF &clampRect)
{
    mapSkeletonCenteredHandPositionsToNormalizedAngularCoordinates2(
        user, reference, out, leftPart, rightPart, shoulderOffset(reference), rect, clampRect);
}

void QSkeletonDataHelper::mapSkeletonCenteredHandPositionsToNormalizedAngularCoordinates2(
    const QSkeletonData &user, const QSkeletonData &reference, QSkeletonData &out,
    const QSkeletonData::BodyPartType &leftPart, const QSkeletonData::BodyPartType &rightPart,
    const QPointF &offset, const QRectF &rect, const QRectF &clampRect)
{
    mapSkeletonCenteredHandPositionsToNormalizedAngularCoordinates(
        user, reference, out, leftPart, rightPart, reference.leftShoulder().vec(),
        reference.rightShoulder().vec(), offset, rect, clampRect);
}

void QSkeletonDataHelper::
    mapSkeletonCenteredHandPositionsToNormalizedScaledCoordinatesWrtUserDistance(
        const QSkeletonData &user, const QSkeletonData &reference, QSkeletonData &out,
        const QSkeletonData::BodyPartType &leftPart, const QSkeletonData::BodyPartType &rightPart,
        const QPointF &offset, const QRectF &rect, const QRectF &clampRect)
{
    const QPointF shift = offset / 180.0;
    const QRectF roi = adjustROIAccordingToUserDistanceFromSensor(
        double(reference.centerOfMass().vec().z()), rect);
    writeHands(
        user, out, leftPart, rightPart,
        [&](const QSkeletonDataPoint &hand, Side side, QSkeletonDataPoint::PositionType type) {
            const bool right = side == QSkeletonData::RightSide;
            const QPointF shoulderShift(reference.shoulder(side).pos().x() - 0.5, 0.0);
            const QPointF sideShift(right ? shift.x() : -shift.x(), shift.y());
            return finishPosition(hand.pos(type) - shoulderShift + sideShift, roi, clampRect);
        });
}

void QSkeletonDataHelper::
    mapSkeletonCenteredHandPositionsToNormalizedScaledCoordinatesWrtUserDistance1(
        const QSkeletonData &user, const QSkeletonData &reference, QSkeletonData &out,
        const QSkeletonData::BodyPartType &leftPart, const QSkeletonData::BodyPartType &rightPart,
        const QRectF &rect, const QRectF &clampRect)
{
    mapSkeletonCenteredHandPositionsToNormalizedScaledCoordinatesWrtUserDistance(
        user, reference, out, leftPart, rightPart, shoulderOffset(reference), rect, clampRect);
}

void QSkeletonDataHelper::
    mapSkeletonCenteredHandPositionsToNormalizedScaledCoordinatesWrtUserDistance2(
        const QSkeletonData &user, const QSkeletonData &reference, QSkeletonData &out,
        const QSkeletonData::BodyPartType &leftPart, const QSkeletonData::BodyPartType &rightPart,
        const QPointF &offset, const QRectF &rect, const QRectF &clampRect)
{
    mapSkeletonCenteredHandPositionsToNormalizedScaledCoordinatesWrtUserDistance(
        user, reference, out, leftPart, rightPart, offset, rect, clampRect);
}
