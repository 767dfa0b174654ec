#pragma once

#include "QSkeletonData.h"
#include "QSkeletonPose.h"
#include "huxNect_export.h"

#include <QList>
#include <QObject>
#include <QScopedPointer>
#include <QString>

class QSkeletonPoseManagerPrivate;
class QSkeletonPoseRecognizer;

/*!
 * The pose recognizers by pose type, run together once per skeleton frame.
 *
 * A new manager holds the arm-in-front (13 left, 14 right), arm-at-rest (24
 * left, 23 right) and click-area (25 left, 26 right) recognizers with the
 * shared touchless parameters. Registrations go to the front of the list, so
 * the newest recognizer of a type is the one recognizer() finds. The manager
 * owns its recognizers; one manager is used by one thread.
 */
class HUXNECT_EXPORT QSkeletonPoseManager : public QObject
{
    Q_OBJECT
public:
    explicit QSkeletonPoseManager(QObject *parent = nullptr);
    ~QSkeletonPoseManager() override;

    // takes ownership; a null recognizer is refused with a warning
    void registerRecognizer(QSkeletonPoseRecognizer *recognizer,
                            QSkeletonPose::QSkeletonPoseType type);

    // One new pose per registered recognizer, in list order. The caller owns
    // the poses and deletes them.
    QList<QSkeletonPose *> recognize(const QSkeletonData &data,
                                     const QSkeletonData &reference) const;

    // the newest recognizer of the type, or null
    QSkeletonPoseRecognizer *recognizer(QSkeletonPose::QSkeletonPoseType type) const;
    // every recognizer of the type, newest first
    QList<QSkeletonPoseRecognizer *> recognizers(QSkeletonPose::QSkeletonPoseType type) const;

    // the poses whose type belongs to a one-arm recognizer of that side
    QList<QSkeletonPose *> sidedPoses(const QList<QSkeletonPose *> &poses,
                                      QSkeletonData::QSkeletonSide side) const;
    QList<QSkeletonPose *> leftPoses(const QList<QSkeletonPose *> &poses) const;
    QList<QSkeletonPose *> rightPoses(const QList<QSkeletonPose *> &poses) const;

    // the type's name ("RightArmInFront"), "UnrecognizedPose" for unknown values
    QString poseAsString(QSkeletonPose::QSkeletonPoseType type) const;
    QList<QString> posesAsString(const QList<QSkeletonPose *> &poses) const;
    QList<QString> posesAsString(const QList<QSkeletonPose::QSkeletonPoseType> &types) const;

private:
    Q_DECLARE_PRIVATE(QSkeletonPoseManager)
    QScopedPointer<QSkeletonPoseManagerPrivate> d_ptr;
};
