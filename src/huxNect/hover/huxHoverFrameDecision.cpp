#include "huxHoverFrameDecision_p.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace {
using Finger = huxHoverFrameDecision::Finger;

// fingers within this distance of the touching main finger touch too
const double touchBand = 100.0;
// proximity falls to 0 at this distance in front of the plane
const double proximityRange = 100.0;
// the hysteresis that the proximity formulas use stays inside (0, 100), where
// both are defined and meet at 0.9
const double smallestProximityHysteresis = 0.01;
const double largestProximityHysteresis = proximityRange - 0.01;
// a hand faster than this restarts the open-hand detection
const double staticHandSpeed = 5.0;

// the hysteresis as a distance in front of the plane: never NaN
double hysteresisDistance(const huxHoverFrameDecision::Context &context)
{
    return std::isnan(context.hysteresis) ? 0.0 : context.hysteresis;
}

bool isTouching(const Finger &finger, const huxHoverFrameDecision::Context &context)
{
    const double y = finger.fingerTip.y();
    if (finger.id == context.touchFingerId)
        return y >= -hysteresisDistance(context);
    return y >= 0.0;
}

double proximity(const Finger &finger, const huxHoverFrameDecision::Context &context)
{
    const double y = finger.fingerTip.y();
    const double h = qBound(smallestProximityHysteresis, hysteresisDistance(context),
                            largestProximityHysteresis);
    if (y >= -h)
        return ((1.0 - 0.9) / h) * y + 1.0;
    return (0.9 / (proximityRange - h)) * y + 90.0 / (proximityRange - h);
}
} // namespace

bool huxHoverFrameDecision::mainFinger(const QList<Finger> &fingers, Finger *main)
{
    double bestProximity = -1e30;
    bool taken = false;
    for (const Finger &finger : fingers) {
        if (finger.proximity > bestProximity) {
            *main = finger;
            bestProximity = finger.proximity;
            taken = true;
        }
    }
    return taken;
}

int huxHoverFrameDecision::firstTouchingId(const QList<Finger> &fingers)
{
    for (const Finger &finger : fingers) {
        if (finger.touching)
            return finger.id;
    }
    return -1;
}

QList<Finger> huxHoverFrameDecision::classify(const QList<Finger> &raw, const Context &context)
{
    QList<Finger> fingers;
    for (Finger finger : raw) {
        if (finger.handPose == QVeltapTouchData::UnDetermined
            || double(finger.fingerTip.y()) < -context.maximumDistance)
            continue;
        finger.touching = isTouching(finger, context);
        finger.proximity = proximity(finger, context);
        fingers << finger;
    }

    if ((context.singleInteractive || context.multiInteractive) && fingers.size() > 1) {
        Finger main;
        if (mainFinger(fingers, &main) && main.touching) {
            const double band =
                context.multiInteractive ? touchBand + hysteresisDistance(context) : touchBand;
            for (Finger &finger : fingers) {
                if (finger.touching || finger.id == main.id)
                    continue;
                const float gap = std::fabs(main.fingerTip.y() - finger.fingerTip.y());
                if (gap < band)
                    finger.touching = true;
            }
        }
    }
    return fingers;
}

huxHoverFrameDecision::huxHoverFrameDecision(const QList<Finger> &fingers, int touchFingerId)
{
    if (fingers.isEmpty())
        return;
    const int touching = int(std::count_if(fingers.cbegin(), fingers.cend(),
                                           [](const Finger &f) { return f.touching; }));
    Finger main;
    if (mainFinger(fingers, &main)) {
        const bool pointing = main.handPose != QVeltapTouchData::OpenHorizontal || touching > 1;
        if (main.handSpeed.length() > staticHandSpeed)
            m_poseStep = RestartPoseDetection;
        else
            m_poseStep = pointing ? PointingPose : OpenPose;
        if (!pointing) {
            // an open hand interacts with its first finger
            m_hand = OpenHand;
            m_interaction = fingers.first().touching ? SingleInteraction : NoInteraction;
            return;
        }
    }
    m_hand = PointingHand;
    if (touching == 0)
        m_interaction = NoInteraction;
    else if (touching == 1 && (touchFingerId == -1 || touchFingerId == main.id))
        m_interaction = SingleInteraction;
    else if (touching == 1)
        m_interaction = NoInteraction; // another finger than the pressing one
    else
        m_interaction = MultiInteraction;
}
