#include "QSkeletonPoseManager.h"

#include "QDefaultSkeletonPose.h"
#include "QSidedSkeletonPoseRecognizer.h"
#include "QSkeletonDataHelper.h"
#include "huxNectCommonHelper.h"
#include "huxNectLogging.h"
#include "huxRecArmDefaultPose.h"
#include "huxRecArmInFront.h"
#include "huxRecHighConfidenceArmInFront.h"

#include <QPair>
#include <QPointer>

class QSkeletonPoseManagerPrivate
{
public:
    using Entry = QPair<QSkeletonPose::QSkeletonPoseType, QPointer<QSkeletonPoseRecognizer>>;
    // newest registration first; an entry whose recognizer was deleted elsewhere is skipped
    QList<Entry> entries;
};

QSkeletonPoseManager::QSkeletonPoseManager(QObject *parent)
    : QObject(parent)
    , d_ptr(new QSkeletonPoseManagerPrivate)
{
    const VavodiParameters *parameters = huxNectCommonHelper::parameters();
    registerRecognizer(new huxRecArmInFront(QSkeletonData::RightSide, parameters),
                       QSkeletonPose::RightArmInFront);
    registerRecognizer(new huxRecArmInFront(QSkeletonData::LeftSide, parameters),
                       QSkeletonPose::LeftArmInFront);
    registerRecognizer(new huxRecArmDefaultPose(QSkeletonData::RightSide, parameters),
                       QSkeletonPose::RightArmDefaultPose);
    registerRecognizer(new huxRecArmDefaultPose(QSkeletonData::LeftSide, parameters),
                       QSkeletonPose::LeftArmDefaultPose);
    registerRecognizer(new huxRecHighConfidenceArmInFront(QSkeletonData::RightSide, parameters),
                       QSkeletonPose::RightArmInFrontClickArea);
    registerRecognizer(new huxRecHighConfidenceArmInFront(QSkeletonData::LeftSide, parameters),
                       QSkeletonPose::LeftArmInFrontClickArea);
}

QSkeletonPoseManager::~QSkeletonPoseManager()
{
    Q_D(QSkeletonPoseManager);
    for (const auto &entry : qAsConst(d->entries))
        delete entry.second.data();
}

void QSkeletonPoseManager::registerRecognizer(QSkeletonPoseRecognizer *recognizer,
                                              QSkeletonPose::QSkeletonPoseType type)
{
    Q_D(QSkeletonPoseManager);
    if (!recognizer) {
        qCWarning(lcHuxNect) << "cannot register NULL recognizer";
        return;
    }
    recognizer->setParent(this);
    d->entries.prepend(qMakePair(type, QPointer<QSkeletonPoseRecognizer>(recognizer)));
}

QList<QSkeletonPose *> QSkeletonPoseManager::recognize(const QSkeletonData &data,
                                                       const QSkeletonData &reference) const
{
    Q_D(const QSkeletonPoseManager);
    QSkeletonDataHelper helper(data, reference);
    QList<QSkeletonPose *> poses;
    for (const auto &entry : d->entries) {
        QSkeletonPoseRecognizer *recognizer = entry.second.data();
        if (!recognizer)
            continue;
        QSkeletonPose *pose = entry.first < QSkeletonPose::CustomSkeletonPose
            ? new QDefaultSkeletonPose(entry.first, 1.0f)
            : recognizer->create();
        if (!pose) {
            qCWarning(lcHuxNect) << "recognizer" << recognizer->identifier()
                                 << "gives no pose object for custom pose type" << entry.first;
            continue;
        }
        pose->setState(recognizer->recognize(helper));
        poses.append(pose);
    }
    return poses;
}

QSkeletonPoseRecognizer *
QSkeletonPoseManager::recognizer(QSkeletonPose::QSkeletonPoseType type) const
{
    Q_D(const QSkeletonPoseManager);
    for (const auto &entry : d->entries) {
        if (entry.first == type && entry.second)
            return entry.second.data();
    }
    return nullptr;
}

QList<QSkeletonPoseRecognizer *>
QSkeletonPoseManager::recognizers(QSkeletonPose::QSkeletonPoseType type) const
{
    Q_D(const QSkeletonPoseManager);
    QList<QSkeletonPoseRecognizer *> found;
    for (const auto &entry : d->entries) {
        if (entry.first == type && entry.second)
            found.append(entry.second.data());
    }
    return found;
}

QList<QSkeletonPose *> QSkeletonPoseManager::sidedPoses(const QList<QSkeletonPose *> &poses,
                                                        QSkeletonData::QSkeletonSide side) const
{
    QList<QSkeletonPose *> sided;
    for (QSkeletonPose *pose : poses) {
        if (!pose)
            continue;
        const auto *recognizer =
            qobject_cast<const QSidedSkeletonPoseRecognizer *>(this->recognizer(pose->poseType()));
        if (recognizer && recognizer->side() == side)
            sided.append(pose);
    }
    return sided;
}

QList<QSkeletonPose *> QSkeletonPoseManager::leftPoses(const QList<QSkeletonPose *> &poses) const
{
    return sidedPoses(poses, QSkeletonData::LeftSide);
}

QList<QSkeletonPose *> QSkeletonPoseManager::rightPoses(const QList<QSkeletonPose *> &poses) const
{
    return sidedPoses(poses, QSkeletonData::RightSide);
}

QString QSkeletonPoseManager::poseAsString(QSkeletonPose::QSkeletonPoseType type) const
{
    static const char *const names[] = { "NoPose",
                                         "LeftArmInsidePointLeftArea",
                                         "LeftArmInsidePointUpArea",
                                         "RightArmInsidePointRightArea",
                                         "RightArmInsidePointUpArea",
                                         "LeftHandPinchUp",
                                         "LeftHandPinchDown",
                                         "LeftHandPinchLeft",
                                         "LeftHandPinchRight",
                                         "RightHandPinchUp",
                                         "RightHandPinchDown",
                                         "RightHandPinchLeft",
                                         "RightHandPinchRight",
                                         "LeftArmInFront",
                                         "RightArmInFront",
                                         "LeftArmSwipeUp",
                                         "LeftArmSwipeDown",
                                         "LeftArmSwipeLeft",
                                         "LeftArmSwipeRight",
                                         "RightArmSwipeUp",
                                         "RightArmSwipeDown",
                                         "RightArmSwipeLeft",
                                         "RightArmSwipeRight",
                                         "RightArmDefaultPose",
                                         "LeftArmDefaultPose",
                                         "LeftArmInFrontClickArea",
                                         "RightArmInFrontClickArea",
                                         "ActivationPose" };
    const int value = int(type);
    if (value >= 0 && value < int(sizeof(names) / sizeof(names[0])))
        return QString::fromLatin1(names[value]);
    if (type == QSkeletonPose::CustomSkeletonPose)
        return QStringLiteral("CustomSkeletonPose");
    return QStringLiteral("UnrecognizedPose");
}

QList<QString> QSkeletonPoseManager::posesAsString(const QList<QSkeletonPose *> &poses) const
{
    QList<QString> names;
    for (const QSkeletonPose *pose : poses)
        names.append(pose ? poseAsString(pose->poseType()) : QStringLiteral("UnrecognizedPose"));
    return names;
}

QList<QString>
QSkeletonPoseManager::posesAsString(const QList<QSkeletonPose::QSkeletonPoseType> &types) const
{
    QList<QString> names;
    for (const QSkeletonPose::QSkeletonPoseType type : types)
        names.append(poseAsString(type));
    return names;
}
