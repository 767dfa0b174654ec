#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the public API. It may change without notice.
//

#include <QObject>
#include <QTimer>

/*!
 * The debouncing the hand-pose detectors share: it turns the hand pose seen
 * frame by frame into a detection of one pose.
 *
 * A pose other than noPose starts a detection; it completes after 25 ticks
 * of a 32 ms timer (800 ms) while samples keep coming (no gap over 150 ms)
 * and no more than two of them disagree. Progress is reported from the sixth
 * tick on, from 0 to 100 (100 twice on the completing tick, completed()
 * after it). After a completion the same pose is ignored for 2 s, so one held
 * gesture triggers once; another pose (not noPose) ends that hold-off at once.
 *
 * Every sample of a running detection restarts the gap watchdog, also the
 * mismatch that cancels it. What the watchdog does when it fires after such a
 * cancel depends on the detector: one announces it again as canceled(noPose),
 * the other only ends a detection that still runs.
 *
 * The detectors forward its signals as their own. GUI thread only.
 */
class huxHandPoseDebouncer : public QObject
{
    Q_OBJECT
public:
    enum class GapReport {
        RunningDetection, // a gap cancels a running detection, else it is silent
        Always // every gap is announced, with noPose when no detection runs
    };

    explicit huxHandPoseDebouncer(int noPose, GapReport gapReport = GapReport::RunningDetection,
                                  QObject *parent = nullptr);

    bool enabled() const { return m_enabled; }
    //! Disabling during a detection cancels it; enabling starts nothing.
    void setEnabled(bool value);
    bool isActive() const { return m_detectionTimer.isActive(); }
    //! Samples of the running detection that agreed with its pose.
    int matchCount() const { return m_matchCount; }

    void setHandPose(int handState);
    //! One tick of the detection timer.
    void tick();
    //! Emits canceled() for the candidate pose, whether or not a detection runs, then clear().
    void abandon();
    //! abandon() when a detection runs, else clear().
    void cancel();
    //! Stops the detection and ends any hold-off, without a signal.
    void clear();

signals:
    void started(int pose);
    void progressed(int value);
    void canceled(int pose);
    void completed(int pose);

private:
    void onSampleGap();

    const int m_noPose;
    const GapReport m_gapReport;
    QTimer m_detectionTimer; // runs while a detection is in progress
    QTimer m_gapTimer; // sample-gap watchdog of a running detection
    QTimer m_holdOffTimer; // runs after a completed detection
    int m_candidatePose;
    int m_completedPose;
    int m_mismatchCount = 0;
    int m_matchCount = 0;
    int m_tickCount = 0;
    bool m_holdOff = false;
    bool m_enabled = true;
};
