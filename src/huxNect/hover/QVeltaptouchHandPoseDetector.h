#pragma once

#include "huxNect_export.h"

#include <QObject>
#include <QScopedPointer>

class QVeltaptouchHandPoseDetectorPrivate;

/*!
 * Debounces the hand pose seen frame by frame. A pose other than
 * UnDetermined (1) starts a detection; it completes after 25 ticks of a
 * 32 ms timer (800 ms) unless a sample gap exceeds 150 ms or a third sample
 * of another pose arrives, which cancel it. Progress is reported from the
 * sixth tick on (0 to 100). After a completion the same pose is ignored for
 * 2000 ms, so one held gesture triggers once; another pose (not 1) ends that
 * hold-off at once.
 *
 * Signals: started() once per detection; canceled() at most once per
 * detection; completed() after progressed(100), which is emitted twice on
 * the completing tick. GUI thread only.
 */
class HUXNECT_EXPORT QVeltaptouchHandPoseDetector : public QObject
{
    Q_OBJECT
public:
    explicit QVeltaptouchHandPoseDetector(QObject *parent = nullptr);
    ~QVeltaptouchHandPoseDetector() override;

    bool enabled() const;
    // disabling during a detection cancels it
    void setEnabled(bool value);
    // a detection is running
    bool isActive() const;
    int matchCount() const;

signals:
    void started(int pose);
    void progressed(int value);
    void canceled(int pose);
    void completed(int pose);

public slots:
    void setHandPose(int handState);
    // cancels a running detection and ends any hold-off
    void reset();

protected slots:
    void onDetectionTimerTimeout();

private:
    Q_DECLARE_PRIVATE(QVeltaptouchHandPoseDetector)
    QScopedPointer<QVeltaptouchHandPoseDetectorPrivate> d_ptr;
};
