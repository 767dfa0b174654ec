#include "QSkeletonGestureManager.h"

#include "QSkeletonArmClickRecognizer.h"
#include "QSkeletonDataHelper.h"
#include "QSkeletonPose.h"

class QSkeletonGestureManagerPrivate
{
public:
    QSkeletonArmClickRecognizer *left = nullptr;
    QSkeletonArmClickRecognizer *right = nullptr;
};

QSkeletonGestureManager::QSkeletonGestureManager(QObject *parent)
    : QObject(parent)
    , d_ptr(new QSkeletonGestureManagerPrivate)
{
    Q_D(QSkeletonGestureManager);
    d->left = new QSkeletonArmClickRecognizer(this);
    d->right = new QSkeletonArmClickRecognizer(this);
    d->left->setTime(750);
    d->right->setTime(750);

    const auto inside = qOverload<QVector3D>(&QSkeletonArmClickRecognizer::inside);
    const auto outside = qOverload<QVector3D>(&QSkeletonArmClickRecognizer::outside);
    connect(this, &QSkeletonGestureManager::internalLeftInsideFront, d->left, inside);
    connect(this, &QSkeletonGestureManager::internalLeftOutsideFront, d->left, outside);
    connect(this, &QSkeletonGestureManager::internalRightInsideFront, d->right, inside);
    connect(this, &QSkeletonGestureManager::internalRightOutsideFront, d->right, outside);
    connect(d->left, &QSkeletonArmClickRecognizer::click, this,
            &QSkeletonGestureManager::leftArmClick);
    connect(d->right, &QSkeletonArmClickRecognizer::click, this,
            &QSkeletonGestureManager::rightArmClick);
}

QSkeletonGestureManager::~QSkeletonGestureManager() = default;

void QSkeletonGestureManager::processPoses(QSkeletonDataHelper &helper,
                                           QList<QSkeletonPose *> poses)
{
    const QSkeletonData &user = helper.user();
    const QVector3D leftHand = user.leftCenteredHand().vec();
    const QVector3D rightHand = user.rightCenteredHand().vec();
    bool leftInside = false;
    bool rightInside = false;
    for (const QSkeletonPose *pose : qAsConst(poses)) {
        if (!pose || !pose->isDetected())
            continue;
        if (pose->poseType() == QSkeletonPose::LeftArmInFrontClickArea) {
            emit internalLeftInsideFront(leftHand);
            leftInside = true;
        } else if (pose->poseType() == QSkeletonPose::RightArmInFrontClickArea) {
            emit internalRightInsideFront(rightHand);
            rightInside = true;
        }
    }
    if (!leftInside && user.leftArmReliable())
        emit internalLeftOutsideFront(leftHand);
    if (!rightInside && user.rightArmReliable())
        emit internalRightOutsideFront(rightHand);
}
