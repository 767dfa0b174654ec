#include "huxNectCommonHelper.h"

#include "VavodiParameters.h"
#include "huxFactorySingleton.h"
#include "huxMathHelper.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QtMath>

namespace {
// a user must face the sensor at least this much to become active
constexpr double activeUserMinFacing = 0.7;
// depth beyond any sensor's range: the reference when no user is active yet
constexpr double farDepth = 1000000.0;

// Settings changes reach it through the application's event loop. Recognizers
// and sensor workers keep pointers to it, so it stays until the library unloads.
huxFactorySingleton<VavodiParameters, huxSingleton::Thread::Application> sharedParameters;

QPen limbPen(const QColor &color, double width)
{
    return QPen(QBrush(color), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}
} // namespace

VavodiParameters *huxNectCommonHelper::parameters()
{
    return sharedParameters.instance();
}

double huxNectCommonHelper::confidenceOfSkeleton(const QSkeletonData &user)
{
    const auto parts = user.bodyParts();
    if (parts.isEmpty())
        return 0.0;
    int tracked = 0;
    for (const QSkeletonDataPoint &part : parts) {
        if (part.confidence() == 1.0)
            ++tracked;
    }
    return double(tracked) / parts.size() * 100.0;
}

int huxNectCommonHelper::estimateActiveUser(int currentUser, const QList<QSkeletonData> &users)
{
    if (users.isEmpty())
        return -1;
    double referenceDepth = farDepth;
    for (const QSkeletonData &user : users) {
        if (user.id() == currentUser)
            referenceDepth = user.torso().vec().z();
    }
    int result = currentUser;
    for (const QSkeletonData &user : users) {
        const double depth = user.torso().vec().z();
        if (depth < referenceDepth && facingAngle(user) >= activeUserMinFacing
            && (user.leftArmReliable() || user.rightArmReliable())) {
            result = user.id();
            referenceDepth = depth;
        }
    }
    return result;
}

bool huxNectCommonHelper::filterUser(const QSkeletonData &user)
{
    const VavodiParameters *limits = parameters();
    const double depth = user.centerOfMass().vec().z();
    if (depth < limits->minDistFromSensor() || depth > limits->maxDistFromSensor())
        return false;
    if (isStatic(user, limits->motionMax()))
        return false;
    return qAbs(verticalAngle(user)) <= limits->verticalAngleMax();
}

QList<QSkeletonData> huxNectCommonHelper::filterUsers(const QList<QSkeletonData> &users)
{
    QList<QSkeletonData> kept;
    for (const QSkeletonData &user : users) {
        if (filterUser(user))
            kept.append(user);
    }
    return kept;
}

double huxNectCommonHelper::facingAngle(const QSkeletonData &user)
{
    const QVector3D shoulderCentre =
        (user.leftShoulder().vec() + user.rightShoulder().vec()) * 0.5f;
    const QVector3D hipCentre = (user.leftHip().vec() + user.rightHip().vec()) * 0.5f;
    const QVector3D across =
        huxMathHelper::direction(user.leftShoulder().vec(), user.rightShoulder().vec());
    const QVector3D up = huxMathHelper::direction(hipCentre, shoulderCentre);
    const QVector3D normal = QVector3D::crossProduct(across, up).normalized();
    return qAbs(normal.z());
}

double huxNectCommonHelper::verticalAngle(const QSkeletonData &user)
{
    const QVector3D up = huxMathHelper::direction(user.torso().vec(), user.head().vec());
    // a unit vector's component may exceed 1 by a rounding step
    return qRadiansToDegrees(std::asin(qBound(-1.0, double(up.x()), 1.0)));
}

bool huxNectCommonHelper::isStatic(const QSkeletonData &user, double maxMotion)
{
    const auto parts = user.bodyParts();
    for (const QSkeletonDataPoint &part : parts) {
        if (double(part.lastVec().distanceToPoint(part.vec())) > maxMotion)
            return false;
    }
    return true;
}

bool huxNectCommonHelper::isHandStatic(const QSkeletonData &user, QSkeletonData::QSkeletonSide side,
                                       double maxMotion)
{
    const QSkeletonDataPoint hand = user.hand(side);
    if (hand.lastConfidence() < 1.0 || hand.confidence() < 1.0)
        return false;
    return double(hand.lastVec().distanceToPoint(hand.vec())) <= maxMotion;
}

void huxNectCommonHelper::drawSkeleton(int, const QSkeletonData &user, QImage &image,
                                       const QColor &color, const QColor &unreliableColor,
                                       double width)
{
    if (image.isNull())
        return;
    const QPen normalPen = limbPen(color, width);
    const QPen unreliablePen = limbPen(unreliableColor, width);
    const QSize size = image.size();
    QPainter painter(&image);

    painter.setPen(normalPen);
    drawLimb(&painter, user.head(), user.neck(), size);
    drawLimb(&painter, user.neck(), user.leftShoulder(), size);
    drawLimb(&painter, user.neck(), user.rightShoulder(), size);

    painter.setPen(user.leftArmReliable() ? normalPen : unreliablePen);
    drawLimb(&painter, user.leftShoulder(), user.leftElbow(), size);
    drawLimb(&painter, user.leftElbow(), user.leftCenteredHand(), size);

    painter.setPen(user.rightArmReliable() ? normalPen : unreliablePen);
    drawLimb(&painter, user.rightShoulder(), user.rightElbow(), size);
    drawLimb(&painter, user.rightElbow(), user.rightCenteredHand(), size);

    painter.setPen(normalPen);
    drawLimb(&painter, user.leftShoulder(), user.torso(), size);
    drawLimb(&painter, user.rightShoulder(), user.torso(), size);
    drawLimb(&painter, user.torso(), user.leftHip(), size);
    drawLimb(&painter, user.torso(), user.rightHip(), size);
    drawLimb(&painter, user.leftHip(), user.rightHip(), size);
}

void huxNectCommonHelper::drawSkeleton(int unused, const QList<QSkeletonData> &users, QImage &image,
                                       const QColor &color, const QColor &unreliableColor,
                                       double width)
{
    for (const QSkeletonData &user : users)
        drawSkeleton(unused, user, image, color, unreliableColor, width);
}

void huxNectCommonHelper::drawLimb(QPainter *painter, const QSkeletonDataPoint &from,
                                   const QSkeletonDataPoint &to, const QSize &size)
{
    painter->drawLine(int(from.pos().x() * size.width()), int(from.pos().y() * size.height()),
                      int(to.pos().x() * size.width()), int(to.pos().y() * size.height()));
}

void huxNectCommonHelper::drawBorder(QImage &image, const QColor &color, double width)
{
    if (image.isNull())
        return;
    QPainter painter(&image);
    painter.setPen(limbPen(color, width));
    painter.drawRect(image.rect());
}

void huxNectCommonHelper::drawBorder(QPixmap *pixmap, const QColor &color, double width)
{
    if (!pixmap || pixmap->isNull())
        return;
    QPainter painter(pixmap);
    painter.setPen(limbPen(color, width));
    painter.drawRect(pixmap->rect());
}
