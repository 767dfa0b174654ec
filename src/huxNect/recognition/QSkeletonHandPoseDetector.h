#pragma once

#include "huxNect_export.h"

#include <QObject>
#include <QScopedPointer>

class QSkeletonHandPoseDetectorPrivate;

/*!
 * Debounces the per-frame hand state of one hand (QSkeletonData::HandState)
 * into a hand-pose detection.
 *
 * A frame with a pose (anything but HandElse, 3) starts a detection; it
 * completes after 25 ticks of a 32 ms timer (800 ms) while frames keep
 * coming (no gap over 150 ms) and no more than two of them disagree. Then the
 * same pose is ignored for 2 s, unless another pose shows up. Progress is
 * reported from tick 6 on, from 0 to 100 (100 twice at completion).
 *
 * GUI thread: feed it from the thread that owns it.
 */
class HUXNECT_EXPORT QSkeletonHandPoseDetector : public QObject
{
    Q_OBJECT
public:
    explicit QSkeletonHandPoseDetector(QObject *parent = nullptr);
    ~QSkeletonHandPoseDetector() override;

    bool enabled() const;
    // disabling during a detection cancels it; enabling starts nothing
    void setEnabled(bool value);
    // a detection is running
    bool isActive() const;
    // frames of the running detection that agreed with its pose
    int matchCount() const;

signals:
    void started(int pose);
    void progressed(int value);
    void canceled(int pose);
    void completed(int pose);

public slots:
    // once per skeleton frame
    void setHandPose(int handState);

protected slots:
    void onDetectionTimerTimeout();
    void onResetTimerTimeout();
    void reset();

private:
    Q_DECLARE_PRIVATE(QSkeletonHandPoseDetector)
    QScopedPointer<QSkeletonHandPoseDetectorPrivate> d_ptr;
};
