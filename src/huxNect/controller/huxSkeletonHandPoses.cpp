#include "huxSkeletonHandPoses_p.h"

#include "QSkeletonHandPoseDetector.h"
#include "VavodiAbstractController.h"
#include "VavodiParameters.h"
#include "VavodiWorkerThread.h"
#include "huxHandPoseRecorder.h"
#include "huxNectCommonHelper.h"

huxSkeletonHandPoses::huxSkeletonHandPoses(QObject *parent)
    : m_left(new QSkeletonHandPoseDetector(parent))
    , m_right(new QSkeletonHandPoseDetector(parent))
{ }

huxSkeletonHandPoses::~huxSkeletonHandPoses() = default;

QSkeletonHandPoseDetector *huxSkeletonHandPoses::detector(QSkeletonData::QSkeletonSide side) const
{
    return side == QSkeletonData::LeftSide ? m_left : m_right;
}

bool huxSkeletonHandPoses::isEnabled(QSkeletonData::QSkeletonSide side) const
{
    return detector(side)->enabled();
}

int huxSkeletonHandPoses::matchCount(QSkeletonData::QSkeletonSide side) const
{
    return detector(side)->matchCount();
}

void huxSkeletonHandPoses::setEnabled(QSkeletonData::QSkeletonSide side, bool value,
                                      VavodiAbstractController *sensor)
{
    QSkeletonHandPoseDetector *switched = detector(side);
    if (value == switched->enabled())
        return;
    if (VavodiWorkerThread *worker = sensor ? sensor->workerThread() : nullptr) {
        if (side == QSkeletonData::LeftSide)
            worker->enableLeftHandRecognition(value);
        else
            worker->enableRightHandRecognition(value);
    }
    switched->setEnabled(value);
}

void huxSkeletonHandPoses::watch(const QSkeletonData &frame, bool anotherUser,
                                 VavodiAbstractController *sensor)
{
    if (frame.isNull() || anotherUser) {
        setEnabled(QSkeletonData::LeftSide, false, sensor);
        setEnabled(QSkeletonData::RightSide, false, sensor);
        if (frame.isNull())
            return;
    }
    for (QSkeletonData::QSkeletonSide side :
         { QSkeletonData::LeftSide, QSkeletonData::RightSide }) {
        QSkeletonHandPoseDetector *watching = detector(side);
        const int state = frame.handState(side);
        if (state == QSkeletonData::HandL) {
            setEnabled(side, true, sensor);
            watching->setHandPose(QSkeletonData::HandL);
        } else if (watching->isActive()) {
            watching->setHandPose(state);
        }
    }
}

void huxSkeletonHandPoses::feed(const QSkeletonData &frame)
{
    m_left->setHandPose(frame.leftHandState());
    m_right->setHandPose(frame.rightHandState());
    record(frame);
}

void huxSkeletonHandPoses::record(const QSkeletonData &frame)
{
    QList<QSkeletonData::HandState> shownStates;
    if (frame.leftHandState() != QSkeletonData::HandElse)
        shownStates << frame.leftHandState();
    if (frame.rightHandState() != QSkeletonData::HandElse)
        shownStates << frame.rightHandState();
    if (shownStates.isEmpty() || !huxNectCommonHelper::parameters()->handPoseRecording())
        return;
    if (!m_recorder)
        m_recorder.reset(new huxHandPoseRecorder);
    m_recorder->record(frame, shownStates);
}

bool huxSkeletonHandPoses::isRecording() const
{
    return m_recorder && m_recorder->isRecording();
}

void huxSkeletonHandPoses::closeRecording()
{
    m_recorder.reset();
}
