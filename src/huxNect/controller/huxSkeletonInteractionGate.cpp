#include "huxSkeletonInteractionGate_p.h"

#include "huxSkeletonControllerSettings_p.h"

huxSkeletonInteractionGate::huxSkeletonInteractionGate(
    const huxSkeletonControllerSettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
{
    for (Area each : { TopArea, LeftArea, RightArea }) {
        QTimer &timer = area(each).timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, this, [this, each]() { suppressArea(each); });
    }
    for (QSkeletonData::QSkeletonSide side :
         { QSkeletonData::LeftSide, QSkeletonData::RightSide }) {
        ArmGate &gate = arm(side);
        gate.restTimer.setSingleShot(true);
        gate.pauseTimer.setSingleShot(true);
        connect(&gate.restTimer, &QTimer::timeout, this, [this, side]() { emit armRestDue(side); });
        connect(&gate.pauseTimer, &QTimer::timeout, this, [this, side]() {
            resumeArm(side);
            emit armPauseOver(side);
        });
    }
}

huxSkeletonInteractionGate::AreaGate &huxSkeletonInteractionGate::area(Area area)
{
    return m_areas[area];
}

const huxSkeletonInteractionGate::AreaGate &huxSkeletonInteractionGate::area(Area area) const
{
    return m_areas[area];
}

huxSkeletonInteractionGate::ArmGate &
huxSkeletonInteractionGate::arm(QSkeletonData::QSkeletonSide side)
{
    return side == QSkeletonData::LeftSide ? m_leftArm : m_rightArm;
}

const huxSkeletonInteractionGate::ArmGate &
huxSkeletonInteractionGate::arm(QSkeletonData::QSkeletonSide side) const
{
    return side == QSkeletonData::LeftSide ? m_leftArm : m_rightArm;
}

void huxSkeletonInteractionGate::setAreaIgnored(Area which, bool ignored)
{
    AreaGate &gate = area(which);
    gate.timer.stop();
    gate.ignored = ignored;
    gate.suppressed = ignored;
}

bool huxSkeletonInteractionGate::isAreaIgnored(Area which) const
{
    return area(which).ignored;
}

bool huxSkeletonInteractionGate::isAreaSuppressed(Area which) const
{
    return area(which).suppressed;
}

void huxSkeletonInteractionGate::suppressArea(Area which)
{
    area(which).suppressed = true;
}

bool huxSkeletonInteractionGate::admits(huxSkeletonFrameDecision::Gate gate,
                                        QSkeletonData::QSkeletonSide side) const
{
    switch (gate) {
    case huxSkeletonFrameDecision::TopArea:
        return !isAreaSuppressed(TopArea);
    case huxSkeletonFrameDecision::SideArea:
        return !isAreaSuppressed(side == QSkeletonData::LeftSide ? LeftArea : RightArea);
    case huxSkeletonFrameDecision::Ungated:
        break;
    }
    return true;
}

void huxSkeletonInteractionGate::update(const QSkeletonData &frame, bool interacting)
{
    // an arm unreliable for a whole interval returns its region to rest
    if (frame.leftArmReliable())
        m_leftArm.restTimer.start(m_settings.armDefaultInterval);
    if (frame.rightArmReliable())
        m_rightArm.restTimer.start(m_settings.armDefaultInterval);
    for (AreaGate &gate : m_areas) {
        if (!interacting) {
            gate.timer.stop();
            gate.suppressed = gate.ignored;
        } else if (!gate.timer.isActive() && !gate.suppressed) {
            gate.timer.start(m_settings.areaInterval);
        }
    }
}

void huxSkeletonInteractionGate::pauseArm(QSkeletonData::QSkeletonSide side)
{
    ArmGate &gate = arm(side);
    gate.paused = true;
    gate.pauseTimer.start(m_settings.ignoreInteractionInterval);
}

bool huxSkeletonInteractionGate::isArmPaused(QSkeletonData::QSkeletonSide side) const
{
    return arm(side).paused;
}

void huxSkeletonInteractionGate::resumeArm(QSkeletonData::QSkeletonSide side)
{
    arm(side).paused = false;
}
