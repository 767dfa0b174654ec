#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the huxNect API. It may change without notice.
//

#include "QSkeletonData.h"
#include "huxNect_export.h"

#include <QScopedPointer>

class QObject;
class QSkeletonHandPoseDetector;
class VavodiAbstractController;
class huxHandPoseRecorder;

/*!
 * The hand poses of the skeleton data controller's user: a timed detector
 * per hand (children of `parent`), switched together with the hand
 * recognition of the sensor's worker, fed from the frames, and the
 * recording of hand-pose samples while the touchless parameters ask for it.
 *
 * Outside interaction only a hand showing HandL starts its detection, and
 * another user's hands end the previous one's; during interaction every
 * frame is fed. The controller relays the detectors' signals. GUI thread only.
 */
class HUXNECT_TEST_EXPORT huxSkeletonHandPoses
{
public:
    explicit huxSkeletonHandPoses(QObject *parent);
    ~huxSkeletonHandPoses();

    QSkeletonHandPoseDetector *detector(QSkeletonData::QSkeletonSide side) const;
    bool isEnabled(QSkeletonData::QSkeletonSide side) const;
    int matchCount(QSkeletonData::QSkeletonSide side) const;
    // switches the hand's detection and, when `sensor` has a worker, its hand recognition
    void setEnabled(QSkeletonData::QSkeletonSide side, bool value,
                    VavodiAbstractController *sensor);

    // Outside interaction: a null frame ends both detections, so does
    // `anotherUser` (the frame's user is not the one watched before); a hand
    // showing HandL starts its detection, a running one follows its hand.
    void watch(const QSkeletonData &frame, bool anotherUser, VavodiAbstractController *sensor);
    // During interaction: both detectors get the frame's hand states, and the
    // shown states are recorded while recording is switched on.
    void feed(const QSkeletonData &frame);

    // samples are being recorded: switched on, a sample came and no write has failed
    bool isRecording() const;
    // completes the recording file; a later sample starts a new one
    void closeRecording();

private:
    Q_DISABLE_COPY(huxSkeletonHandPoses)

    void record(const QSkeletonData &frame);

    QSkeletonHandPoseDetector *const m_left;
    QSkeletonHandPoseDetector *const m_right;
    QScopedPointer<huxHandPoseRecorder> m_recorder;
};
