#include "huxHandPoseDebouncer.h"

namespace {
constexpr int detectionTickMs = 32;
constexpr int sampleGapMs = 150;
constexpr int holdOffMs = 2000;
constexpr int ticksToComplete = 25;
constexpr int maximumMismatches = 2;
constexpr int silentTicks = 5; // progress is reported from the tick after these
} // namespace

huxHandPoseDebouncer::huxHandPoseDebouncer(int noPose, GapReport gapReport, QObject *parent)
    : QObject(parent)
    , m_noPose(noPose)
    , m_gapReport(gapReport)
    , m_candidatePose(noPose)
    , m_completedPose(noPose)
{
    m_detectionTimer.setInterval(detectionTickMs);
    m_gapTimer.setInterval(sampleGapMs);
    m_gapTimer.setSingleShot(true);
    m_holdOffTimer.setInterval(holdOffMs);
    m_holdOffTimer.setSingleShot(true);
    connect(&m_detectionTimer, &QTimer::timeout, this, &huxHandPoseDebouncer::tick);
    connect(&m_gapTimer, &QTimer::timeout, this, &huxHandPoseDebouncer::onSampleGap);
    // no detection runs during a hold-off: the same pose is ignored, another ends it
    connect(&m_holdOffTimer, &QTimer::timeout, this, &huxHandPoseDebouncer::clear);
}

void huxHandPoseDebouncer::setEnabled(bool value)
{
    if (value == m_enabled)
        return;
    m_enabled = value;
    if (!value && m_detectionTimer.isActive()) {
        m_detectionTimer.stop();
        emit canceled(m_candidatePose);
        clear();
    }
}

void huxHandPoseDebouncer::setHandPose(int handState)
{
    if (!m_enabled)
        return;

    if (m_holdOff) {
        if (handState == m_completedPose)
            return;
        if (handState != m_noPose) {
            m_holdOffTimer.stop();
            m_holdOff = false;
            m_completedPose = m_noPose;
        }
    }

    if (m_detectionTimer.isActive()) {
        if (handState == m_candidatePose)
            ++m_matchCount;
        else if (++m_mismatchCount > maximumMismatches)
            abandon();
        // also after a cancel: the watchdog then reports the gap that follows it
        m_gapTimer.start();
        return;
    }

    if (handState == m_noPose)
        return;
    m_candidatePose = handState;
    m_detectionTimer.start();
    m_gapTimer.start();
    ++m_matchCount;
    emit started(m_candidatePose);
}

void huxHandPoseDebouncer::tick()
{
    ++m_tickCount;
    if (m_tickCount > silentTicks) {
        const double progress = double(m_tickCount - (silentTicks + 1))
            / double(ticksToComplete - (silentTicks + 1)) * 100.0;
        emit progressed(int(progress));
    }
    if (m_tickCount < ticksToComplete || m_candidatePose == m_noPose)
        return;

    const int detected = m_candidatePose;
    m_completedPose = detected;
    m_detectionTimer.stop();
    m_gapTimer.stop();
    m_candidatePose = m_noPose;
    m_mismatchCount = 0;
    m_matchCount = 0;
    m_tickCount = 0;
    m_holdOff = true;
    m_holdOffTimer.start();
    emit progressed(100);
    emit completed(detected);
}

void huxHandPoseDebouncer::onSampleGap()
{
    if (m_gapReport == GapReport::Always)
        abandon();
    else
        cancel();
}

void huxHandPoseDebouncer::abandon()
{
    emit canceled(m_candidatePose);
    clear();
}

void huxHandPoseDebouncer::cancel()
{
    if (m_detectionTimer.isActive())
        abandon();
    else
        clear();
}

void huxHandPoseDebouncer::clear()
{
    m_detectionTimer.stop();
    m_gapTimer.stop();
    m_holdOffTimer.stop();
    m_candidatePose = m_noPose;
    m_completedPose = m_noPose;
    m_holdOff = false;
    m_mismatchCount = 0;
    m_matchCount = 0;
    m_tickCount = 0;
}
