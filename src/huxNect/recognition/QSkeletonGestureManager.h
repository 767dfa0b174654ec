#pragma once

#include "huxNect_export.h"

#include <QList>
#include <QObject>
#include <QScopedPointer>
#include <QVector3D>

class QSkeletonDataHelper;
class QSkeletonGestureManagerPrivate;
class QSkeletonPose;

/*!
 * Turns the per-frame click-area poses (LeftArmInFrontClickArea,
 * RightArmInFrontClickArea) into arm clicks: one click recognizer per arm,
 * with a time limit of 750 ms, fed with the centred hand's position in user
 * space. An arm that is neither in its click area nor reliable leaves its
 * recognizer untouched for that frame. GUI thread.
 */
class HUXNECT_EXPORT QSkeletonGestureManager : public QObject
{
    Q_OBJECT
public:
    explicit QSkeletonGestureManager(QObject *parent = nullptr);
    ~QSkeletonGestureManager() override;

    // once per skeleton frame, with that frame's helper and recognised poses
    void processPoses(QSkeletonDataHelper &helper, QList<QSkeletonPose *> poses);

signals:
    void leftArmClick();
    void rightArmClick();
    void internalLeftInsideFront(QVector3D pos);
    void internalRightInsideFront(QVector3D pos);
    void internalLeftOutsideFront(QVector3D pos);
    void internalRightOutsideFront(QVector3D pos);

private:
    Q_DECLARE_PRIVATE(QSkeletonGestureManager)
    QScopedPointer<QSkeletonGestureManagerPrivate> d_ptr;
};
