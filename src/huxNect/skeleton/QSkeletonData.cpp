#include "QSkeletonData.h"

#include <QDebug>
#include <QSharedData>

class QSkeletonDataPrivate : public QSharedData
{
public:
    QHash<QSkeletonData::BodyPartType, QSkeletonDataPoint> bodyParts;
    qint64 timeStamp = 0;
    qint64 lastTimeStamp = 0;
    qint64 firstTimeStamp = 0;
    double reliabilityThreshold = 1.0;
    int id = -1;
    QSkeletonData::Source source = QSkeletonData::UnknownSource;
    QSkeletonData::HandState leftHandState = QSkeletonData::HandElse;
    QSkeletonData::HandState rightHandState = QSkeletonData::HandElse;
    QSkeletonData::HandGesture leftHandGesture = QSkeletonData::DefaultHandGesture;
    QSkeletonData::HandGesture rightHandGesture = QSkeletonData::DefaultHandGesture;
    QImageUShort depthMap;
    QImageUShort userMap;
    bool leftArmAboutToInteract = false;
    bool rightArmAboutToInteract = false;
    QImage leftHandSegmentation;
    QImage rightHandSegmentation;
};

namespace {
// the smallest number of reported joints that makes a skeleton complete
constexpr int completeJointCount = 14;
} // namespace

QSkeletonData::QSkeletonData()
    : d(new QSkeletonDataPrivate)
{
    static const int metaTypeId = qRegisterMetaType<QSkeletonData>("QSkeletonData");
    Q_UNUSED(metaTypeId)
}

QSkeletonData::QSkeletonData(const QSkeletonData &other)
    : QObject()
    , d(other.d)
{ }

QSkeletonData &QSkeletonData::operator=(const QSkeletonData &other)
{
    d = other.d;
    return *this;
}

QSkeletonData::~QSkeletonData() = default;

QSkeletonDataPoint QSkeletonData::bodyPart(BodyPartType type) const
{
    return d->bodyParts.value(type);
}

void QSkeletonData::setBodyPart(BodyPartType type, const QSkeletonDataPoint &point)
{
    d->bodyParts.insert(type, point);
}

QHash<QSkeletonData::BodyPartType, QSkeletonDataPoint> QSkeletonData::bodyParts() const
{
    return d->bodyParts;
}

QSkeletonDataPoint QSkeletonData::centeredHand(QSkeletonSide side) const
{
    return bodyPart(side == RightSide ? RightCenteredHand : LeftCenteredHand);
}

QSkeletonDataPoint QSkeletonData::customCenteredHand(QSkeletonSide side) const
{
    return bodyPart(side == RightSide ? RightCustomCenteredHand : LeftCustomCenteredHand);
}

QSkeletonDataPoint QSkeletonData::fingerTip(QSkeletonSide side) const
{
    return bodyPart(side == RightSide ? RightFingerTip : LeftFingerTip);
}

QSkeletonDataPoint QSkeletonData::hand(QSkeletonSide side) const
{
    return bodyPart(side == RightSide ? RightHand : LeftHand);
}

QSkeletonDataPoint QSkeletonData::wrist(QSkeletonSide side) const
{
    return bodyPart(side == RightSide ? RightWrist : LeftWrist);
}

QSkeletonDataPoint QSkeletonData::elbow(QSkeletonSide side) const
{
    return bodyPart(side == RightSide ? RightElbow : LeftElbow);
}

QSkeletonDataPoint QSkeletonData::shoulder(QSkeletonSide side) const
{
    return bodyPart(side == RightSide ? RightShoulder : LeftShoulder);
}

QSkeletonDataPoint QSkeletonData::hip(QSkeletonSide side) const
{
    return bodyPart(side == RightSide ? RightHip : LeftHip);
}

QImage QSkeletonData::handSegmentation(QSkeletonSide side) const
{
    return side == RightSide ? d->rightHandSegmentation : d->leftHandSegmentation;
}

bool QSkeletonData::armReliable(QSkeletonSide side) const
{
    return side == RightSide ? rightArmReliable() : leftArmReliable();
}

QPointF QSkeletonData::normalizedHandPosition(QSkeletonSide side) const
{
    return side == RightSide ? normalizedRightHandPosition() : normalizedLeftHandPosition();
}

namespace {
// the left or right value for those two sides, `other` for any other side
template<typename T>
T forSide(QSkeletonData::QSkeletonSide side, const T &left, const T &right, const T &other)
{
    return side == QSkeletonData::LeftSide ? left
        : side == QSkeletonData::RightSide ? right
                                           : other;
}
} // namespace

QSkeletonData::HandState QSkeletonData::handState(QSkeletonSide side) const
{
    return forSide(side, d->leftHandState, d->rightHandState, HandElse);
}

QSkeletonData::HandGesture QSkeletonData::handGesture(QSkeletonSide side) const
{
    return forSide(side, d->leftHandGesture, d->rightHandGesture, DefaultHandGesture);
}

bool QSkeletonData::armAboutToInteract(QSkeletonSide side) const
{
    return forSide(side, d->leftArmAboutToInteract, d->rightArmAboutToInteract, false);
}

void QSkeletonData::setHandState(QSkeletonSide side, HandState state)
{
    if (side == LeftSide || side == RightSide)
        (side == LeftSide ? d->leftHandState : d->rightHandState) = state;
}

void QSkeletonData::setHandGesture(QSkeletonSide side, HandGesture gesture)
{
    if (side == LeftSide || side == RightSide)
        (side == LeftSide ? d->leftHandGesture : d->rightHandGesture) = gesture;
}

void QSkeletonData::setHandSegmentation(QSkeletonSide side, const QImage &image)
{
    if (side == LeftSide || side == RightSide)
        (side == LeftSide ? d->leftHandSegmentation : d->rightHandSegmentation) = image;
}

void QSkeletonData::setArmAboutToInteract(QSkeletonSide side, bool value)
{
    if (side == LeftSide || side == RightSide)
        (side == LeftSide ? d->leftArmAboutToInteract : d->rightArmAboutToInteract) = value;
}

QSkeletonData::HandState QSkeletonData::leftHandState() const
{
    return d->leftHandState;
}

void QSkeletonData::setLeftHandState(HandState state)
{
    d->leftHandState = state;
}

QSkeletonData::HandState QSkeletonData::rightHandState() const
{
    return d->rightHandState;
}

void QSkeletonData::setRightHandState(HandState state)
{
    d->rightHandState = state;
}

QSkeletonData::HandGesture QSkeletonData::leftHandGesture() const
{
    return d->leftHandGesture;
}

void QSkeletonData::setLeftHandGesture(HandGesture gesture)
{
    d->leftHandGesture = gesture;
}

QSkeletonData::HandGesture QSkeletonData::rightHandGesture() const
{
    return d->rightHandGesture;
}

void QSkeletonData::setRightHandGesture(HandGesture gesture)
{
    d->rightHandGesture = gesture;
}

QImage QSkeletonData::leftHandSegmentation() const
{
    return d->leftHandSegmentation;
}

void QSkeletonData::setLeftHandSegmentation(const QImage &image)
{
    d->leftHandSegmentation = image;
}

QImage QSkeletonData::rightHandSegmentation() const
{
    return d->rightHandSegmentation;
}

void QSkeletonData::setRightHandSegmentation(const QImage &image)
{
    d->rightHandSegmentation = image;
}

bool QSkeletonData::leftArmAboutToInteract() const
{
    return d->leftArmAboutToInteract;
}

void QSkeletonData::setLeftArmAboutToInteract(bool value)
{
    d->leftArmAboutToInteract = value;
}

bool QSkeletonData::rightArmAboutToInteract() const
{
    return d->rightArmAboutToInteract;
}

void QSkeletonData::setRightArmAboutToInteract(bool value)
{
    d->rightArmAboutToInteract = value;
}

bool QSkeletonData::leftArmReliable() const
{
    return isArmReliable(leftHand(), leftElbow(), leftShoulder());
}

bool QSkeletonData::rightArmReliable() const
{
    return isArmReliable(rightHand(), rightElbow(), rightShoulder());
}

bool QSkeletonData::isArmReliable(const QSkeletonDataPoint &hand, const QSkeletonDataPoint &elbow,
                                  const QSkeletonDataPoint &shoulder) const
{
    const double threshold = d->reliabilityThreshold;
    return hand.confidence() >= threshold && elbow.confidence() >= threshold
        && shoulder.confidence() >= threshold;
}

double QSkeletonData::maxSpanX() const
{
    // the right arm stands for both
    const QVector3D wrist = rightWrist().vec();
    const QVector3D elbow = rightElbow().vec();
    const QVector3D shoulder = rightShoulder().vec();
    return 2.0 * (double((wrist - elbow).length()) + double((elbow - shoulder).length()))
        + double((leftShoulder().vec() - shoulder).length());
}

QPointF QSkeletonData::normalizedHandPosition(const QSkeletonDataPoint &hand,
                                              const QSkeletonDataPoint &hip,
                                              QSkeletonSide side) const
{
    const QVector3D headVec = head().vec();
    const QVector3D handVec = hand.vec();

    const double height = double(headVec.y()) - double(hip.vec().y());
    const double drop = qBound(0.0, double(headVec.y()) - double(handVec.y()), qMax(height, 0.0));
    const double y = height > 0.0 ? drop / height : 0.0;

    const double half = maxSpanX() * 0.5;
    const double headX = headVec.x();
    const double start = side == RightSide ? headX : headX - half;
    const double divisor = side == RightSide ? qAbs(headX - (headX + half)) : qAbs(start - headX);
    const double x = divisor > 0.0 ? qMin(qAbs(double(handVec.x()) - start), half) / divisor : 0.0;
    return QPointF(x, y);
}

QPointF QSkeletonData::normalizedLeftHandPosition() const
{
    return normalizedHandPosition(leftHand(), leftHip(), LeftSide);
}

QPointF QSkeletonData::normalizedRightHandPosition() const
{
    return normalizedHandPosition(rightHand(), rightHip(), RightSide);
}

int QSkeletonData::id() const
{
    return d->id;
}

void QSkeletonData::setId(int id)
{
    d->id = id;
}

QSkeletonData::Source QSkeletonData::source() const
{
    return d->source;
}

void QSkeletonData::setSource(Source source)
{
    d->source = source;
}

qint64 QSkeletonData::timeStamp() const
{
    return d->timeStamp;
}

void QSkeletonData::setTimeStamp(qint64 timeStamp)
{
    d->timeStamp = timeStamp;
}

qint64 QSkeletonData::lastTimeStamp() const
{
    return d->lastTimeStamp;
}

void QSkeletonData::setLastTimeStamp(qint64 timeStamp)
{
    d->lastTimeStamp = timeStamp;
}

qint64 QSkeletonData::firstTimeStamp() const
{
    return d->firstTimeStamp;
}

void QSkeletonData::setFirstTimeStamp(qint64 timeStamp)
{
    d->firstTimeStamp = timeStamp;
}

double QSkeletonData::reliabilityThreshold() const
{
    return d->reliabilityThreshold;
}

QImageUShort QSkeletonData::depthMap() const
{
    return d->depthMap;
}

QImageUShort QSkeletonData::userMap() const
{
    return d->userMap;
}

void QSkeletonData::setDepthMap(const QImageUShort &map)
{
    d->depthMap = map;
    cleanSkeleton();
}

void QSkeletonData::setUserMap(const QImageUShort &map)
{
    d->userMap = map;
    cleanSkeleton();
}

void QSkeletonData::cleanSkeleton()
{
    d->leftHandState = HandElse;
    d->rightHandState = HandElse;
    d->leftHandGesture = DefaultHandGesture;
    d->rightHandGesture = DefaultHandGesture;
    d->leftHandSegmentation = QImage();
    d->rightHandSegmentation = QImage();
}

void QSkeletonData::resetJoints()
{
    d->bodyParts.clear();
}

bool QSkeletonData::isNull() const
{
    return d->bodyParts.isEmpty();
}

bool QSkeletonData::isComplete() const
{
    return d->bodyParts.size() >= completeJointCount;
}

bool operator==(const QSkeletonData &a, const QSkeletonData &b)
{
    if (a.id() != b.id() || a.timeStamp() != b.timeStamp() || a.lastTimeStamp() != b.lastTimeStamp()
        || a.firstTimeStamp() != b.firstTimeStamp())
        return false;
    for (int part = QSkeletonData::Head; part <= QSkeletonData::CenterOfMass; ++part) {
        const auto type = QSkeletonData::BodyPartType(part);
        if (a.bodyPart(type) != b.bodyPart(type))
            return false;
    }
    return true;
}

bool operator!=(const QSkeletonData &a, const QSkeletonData &b)
{
    return !(a == b);
}

QDebug operator<<(QDebug debug, const QSkeletonData &data)
{
    // a point's own output returns the stream in spacing mode: switch back each time
    const auto writePart = [&debug](const char *label, const QSkeletonDataPoint &point) {
        debug.nospace() << label << point;
        debug.nospace() << "\n";
    };
    debug.nospace() << "Id: " << data.id() << "\n";
    writePart("Head: ", data.head());
    writePart("Neck: ", data.neck());
    writePart("Torso: ", data.torso());
    writePart("Left hand: ", data.leftHand());
    writePart("Left wrist: ", data.leftWrist());
    writePart("Left elbow ", data.leftElbow());
    writePart("Left shoulder ", data.leftShoulder());
    writePart("Left hip ", data.leftHip());
    writePart("Right hand: ", data.rightHand());
    writePart("Right wrist: ", data.rightWrist());
    writePart("Right elbow ", data.rightElbow());
    writePart("Right shoulder ", data.rightShoulder());
    writePart("Right hip ", data.rightHip());
    writePart("Center of mass ", data.centerOfMass());
    debug.nospace() << "Timestamp " << data.timeStamp() << "\n"
                    << "Source" << int(data.source());
    debug.setAutoInsertSpaces(true);
    return debug;
}

QDebug operator<<(QDebug debug, const QSkeletonData *data)
{
    if (!data) {
        debug.nospace() << "NULL QSkeletonData";
        debug.setAutoInsertSpaces(true);
        return debug;
    }
    return debug << *data;
}
