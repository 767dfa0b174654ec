// The frame loop of the hover data controller: fetch a frame, keep the
// usable fingers, classify them and move the state machine.
#include "QVeltapTouchCoordinateMapper.h"
#include "QVeltapTouchDataController.h"
#include "QVeltapTouchDataController_p.h"
#include "QVeltaptouchHandPoseDetector.h"
#include "huxHoverFrameDecision_p.h"

#include <QSet>
#include <QStateMachine>
#include <QTimer>

namespace {
// frames for which the mapper of a finger that is in no sequence outlives the
// finger's last frame: a finger lost for a moment keeps its cursor
const quint64 mapperGraceFrames = 15;
} // namespace

QVeltapTouchCoordinateMapper *QVeltapTouchDataControllerPrivate::mapperFor(int fingerId)
{
    QVeltapTouchCoordinateMapper *&mapper = mappers[fingerId];
    if (!mapper)
        mapper =
            new QVeltapTouchCoordinateMapper(q_ptr); // deleted by the controller or when pruned
    return mapper;
}

void QVeltapTouchDataControllerPrivate::pruneMappers()
{
    ++processedFrames;
    const QList<QVeltapTouchData::Finger> fingers = previousData.fingerData();
    for (const QVeltapTouchData::Finger &finger : fingers)
        mapperLastFrame.insert(finger.id, processedFrames);
    // a finger of a running sequence keeps its mapper however long it is
    // missing from the frames, so that it goes on from where it stood
    QSet<int> inSequence { touchFingerId, hoverFingerId };
    const QList<QTouchEvent::TouchPoint> points = input.touchPoints();
    for (const QTouchEvent::TouchPoint &point : points)
        inSequence.insert(point.id());
    for (auto it = mappers.begin(); it != mappers.end();) {
        const quint64 lastFrame = mapperLastFrame.value(it.key(), 0);
        if (inSequence.contains(it.key()) || processedFrames - lastFrame <= mapperGraceFrames) {
            ++it;
        } else {
            mapperLastFrame.remove(it.key());
            delete it.value();
            it = mappers.erase(it);
        }
    }
}

void QVeltapTouchDataController::onVeltapTouchDataReady()
{
    Q_D(QVeltapTouchDataController);
    if (!d->producer || !d->interactive)
        return;
    updateScreenGeometry();
    d->currentData = d->producer->veltapTouchData();

    huxHoverFrameDecision::Context context;
    context.touchFingerId = d->touchFingerId;
    context.hysteresis = d->hysteresis;
    context.maximumDistance = advancedSettingValue(MaximumFingerDistance).toDouble();
    context.singleInteractive = d->states->isSingleInteractive();
    context.multiInteractive = d->states->isActive(d->states->multiInteractiveState);
    QList<QVeltapTouchData::Finger> fingers =
        huxHoverFrameDecision::classify(d->currentData.fingerData(), context);
    for (QVeltapTouchData::Finger &finger : fingers) {
        finger.displayPosition = sensorToDisplay(finger.fingerTip);
        d->mapperFor(finger.id);
    }
    d->currentData.setFingerData(fingers);

    d->fingerExitTimer->start();
    processVeltaptouchData(d->currentData);
    if (!d->states->isActive(d->states->pointingState))
        d->endHoverSequence();
    else if (d->receiver)
        d->sendHoverEvents();
    emit veltaptouchDataChanged(d->currentData);
    d->previousData = d->currentData;
    d->currentData = QVeltapTouchData();
    d->pruneMappers();
}

void QVeltapTouchDataController::processVeltaptouchData(const QVeltapTouchData &data)
{
    Q_D(QVeltapTouchDataController);
    const huxHoverFrameDecision decision(data.fingerData(), d->touchFingerId);
    if (decision.hand() == huxHoverFrameDecision::NoHand) {
        emit internalEnterDefault();
        sendUpdateEvents();
        return;
    }
    switch (decision.poseStep()) {
    case huxHoverFrameDecision::RestartPoseDetection:
        d->poseDetector->reset();
        break;
    case huxHoverFrameDecision::PointingPose:
        if (d->poseDetector->isActive())
            d->poseDetector->setHandPose(QVeltapTouchData::Default);
        break;
    case huxHoverFrameDecision::OpenPose:
        d->poseDetector->setHandPose(QVeltapTouchData::OpenHorizontal);
        break;
    }
    if (decision.hand() == huxHoverFrameDecision::OpenHand)
        emit internalEnterHandOpenHorizontalState();
    else
        emit internalEnterHandPoitingState();
    switch (decision.interaction()) {
    case huxHoverFrameDecision::NoInteraction:
        emit internalEnterNoHandInteractiveState();
        break;
    case huxHoverFrameDecision::SingleInteraction:
        emit internalEnterSingleHandInteractiveState();
        break;
    case huxHoverFrameDecision::MultiInteraction:
        emit internalEnterMultiHandsInteractiveState();
        break;
    }
    sendUpdateEvents();
}
