#include "huxSkeletonInteractionFeedback_p.h"

#include "QSkeletonDataHelper.h"
#include "QSkeletonDepthMapFilterEngine.h"
#include "QSkeletonDepthMapThresholdFilter.h"
#include "VavodiParameters.h"
#include "huxNectCommonHelper.h"

#include <QColor>

#include <algorithm>
#include <cmath>

namespace {
// the interaction factor reaches 1 this far beyond the default distance
constexpr double factorRange = 200.0;

unsigned short depthOfForearm(const QSkeletonDataPoint &hand, const QSkeletonDataPoint &elbow)
{
    const double middle = (double(hand.vec().z()) + double(elbow.vec().z())) / 2.0;
    return static_cast<unsigned short>(qBound(0.0, middle, 65535.0));
}

double horizontalDistance(const QVector3D &a, const QVector3D &b)
{
    const double dx = double(a.x()) - double(b.x());
    const double dz = double(a.z()) - double(b.z());
    return std::sqrt(dx * dx + dz * dz);
}
} // namespace

huxSkeletonInteractionFeedback::huxSkeletonInteractionFeedback(QObject *parent)
    : m_filterEngine(new QSkeletonDepthMapFilterEngine(parent))
    , m_thresholdFilter(new QSkeletonDepthMapThresholdFilter(parent))
{
    m_filterEngine->addFilter(m_thresholdFilter);
}

void huxSkeletonInteractionFeedback::measure(const QSkeletonData &frame,
                                             const QSkeletonData &reference,
                                             Interactions interactions)
{
    QSkeletonDataHelper helper(frame, reference);
    const QSkeletonData &user = helper.user();
    const QSkeletonData &origin = helper.referenceUser().isNull() ? user : helper.referenceUser();
    const QVector3D centre = origin.centerOfMass().vec();
    auto reach = [&](QSkeletonData::QSkeletonSide side) {
        return horizontalDistance(user.centeredHand(side).vec(), centre);
    };
    double reached = 0.0;
    if (interactions.testFlag(LeftArm) && user.leftArmReliable())
        reached = reach(QSkeletonData::LeftSide);
    else if (interactions.testFlag(RightArm) && user.rightArmReliable())
        reached = reach(QSkeletonData::RightSide);
    else if (interactions.testFlag(BothArms) && user.leftArmReliable() && user.rightArmReliable())
        reached = std::max(reach(QSkeletonData::LeftSide), reach(QSkeletonData::RightSide));
    else
        return;
    const double defaultDistance = huxNectCommonHelper::parameters()->defaultDistance();
    m_factor = qBound(0.0, (reached - defaultDistance) / factorRange, 1.0);
}

std::optional<QImage> huxSkeletonInteractionFeedback::tintedDepth(const QSkeletonData &frame)
{
    const unsigned short left = depthOfForearm(frame.leftHand(), frame.leftElbow());
    const unsigned short right = depthOfForearm(frame.rightHand(), frame.rightElbow());
    m_thresholdFilter->setThreshold(std::min(left, right));
    if (m_filterEngine->process(frame) != 0)
        return std::nullopt;
    const int alpha = qBound(0, int(m_factor * 255.0), 255);
    return m_filterEngine->createDepthImageFromOutput(frame, QColor(255, 255, 255, alpha));
}
