// The frame loop of the hover data controller: fetch a frame, keep the
// usable fingers, classify them and move the state machine.
#include "QVeltapTouchCoordinateMapper.h"
#include "QVeltapTouchDataController.h"
#include "QVeltapTouchDataController_p.h"
#include "QVeltaptouchHandPoseDetector.h"

#include <QSet>
#include <QStateMachine>
#include <QTimer>

#include <cmath>

namespace {
// fingers within this distance of the touching main finger touch too
const double touchBand = 100.0;
// proximity falls to 0 at this distance in front of the plane
const double proximityRange = 100.0;
// the hysteresis that the proximity formulas use stays inside (0, 100), where
// both are defined and meet at 0.9
const double smallestProximityHysteresis = 0.01;
const double largestProximityHysteresis = proximityRange - 0.01;
// a hand faster than this resets the open-hand detection
const double staticHandSpeed = 5.0;
// frames for which the mapper of a finger that is in no sequence outlives the
// finger's last frame: a finger lost for a moment keeps its cursor
const quint64 mapperGraceFrames = 15;
} // namespace

double QVeltapTouchDataControllerPrivate::hysteresisDistance() const
{
    return std::isnan(hysteresis) ? 0.0 : hysteresis;
}

bool QVeltapTouchDataControllerPrivate::isFingerTouching(
    const QVeltapTouchData::Finger &finger) const
{
    const double y = finger.fingerTip.y();
    if (finger.id == touchFingerId)
        return y >= -hysteresisDistance();
    return y >= 0.0;
}

double
QVeltapTouchDataControllerPrivate::fingerProximity(const QVeltapTouchData::Finger &finger) const
{
    const double y = finger.fingerTip.y();
    const double h =
        qBound(smallestProximityHysteresis, hysteresisDistance(), largestProximityHysteresis);
    if (y >= -h)
        return ((1.0 - 0.9) / h) * y + 1.0;
    return (0.9 / (proximityRange - h)) * y + 90.0 / (proximityRange - h);
}

QVeltapTouchData::Finger QVeltapTouchDataControllerPrivate::mainFinger(const QVeltapTouchData &data,
                                                                       bool *found) const
{
    QVeltapTouchData::Finger best;
    double bestProximity = -1e30;
    bool taken = false;
    const QList<QVeltapTouchData::Finger> fingers = data.fingerData();
    for (const QVeltapTouchData::Finger &finger : fingers) {
        if (finger.proximity > bestProximity) {
            best = finger;
            bestProximity = finger.proximity;
            taken = true;
        }
    }
    if (found)
        *found = taken;
    return best;
}

int QVeltapTouchDataControllerPrivate::touchingFingerCount(const QVeltapTouchData &data)
{
    const QList<QVeltapTouchData::Finger> fingers = data.fingerData();
    return int(std::count_if(fingers.cbegin(), fingers.cend(),
                             [](const QVeltapTouchData::Finger &f) { return f.touching; }));
}

int QVeltapTouchDataControllerPrivate::touchingFingerId(const QVeltapTouchData &data)
{
    const QList<QVeltapTouchData::Finger> fingers = data.fingerData();
    for (const QVeltapTouchData::Finger &finger : fingers) {
        if (finger.touching)
            return finger.id;
    }
    return -1;
}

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
    const double maximumDistance = advancedSettingValue(MaximumFingerDistance).toDouble();

    QList<QVeltapTouchData::Finger> fingers = d->currentData.fingerData();
    for (auto it = fingers.begin(); it != fingers.end();) {
        if (it->handPose == QVeltapTouchData::UnDetermined
            || double(it->fingerTip.y()) < -maximumDistance) {
            it = fingers.erase(it);
            continue;
        }
        it->touching = d->isFingerTouching(*it);
        it->proximity = d->fingerProximity(*it);
        it->displayPosition = sensorToDisplay(it->fingerTip);
        d->mapperFor(it->id);
        ++it;
    }
    d->currentData.setFingerData(fingers);

    const bool multi = d->states->isActive(d->states->multiInteractiveState);
    if ((d->states->isSingleInteractive() || multi) && fingers.size() > 1) {
        bool found = false;
        const QVeltapTouchData::Finger main = d->mainFinger(d->currentData, &found);
        if (found && main.touching) {
            const double band = multi ? touchBand + d->hysteresisDistance() : touchBand;
            for (QVeltapTouchData::Finger &finger : fingers) {
                if (finger.touching || finger.id == main.id)
                    continue;
                const float gap = std::fabs(main.fingerTip.y() - finger.fingerTip.y());
                if (gap < band)
                    finger.touching = true;
            }
            d->currentData.setFingerData(fingers);
        }
    }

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
    const QList<QVeltapTouchData::Finger> fingers = data.fingerData();
    if (fingers.isEmpty()) {
        emit internalEnterDefault();
        sendUpdateEvents();
        return;
    }
    const int touching = d->touchingFingerCount(data);
    bool found = false;
    const QVeltapTouchData::Finger main = d->mainFinger(data, &found);
    if (found) {
        const bool pointing = main.handPose != QVeltapTouchData::OpenHorizontal || touching > 1;
        if (main.handSpeed.length() > staticHandSpeed)
            d->poseDetector->reset();
        else if (pointing && d->poseDetector->isActive())
            d->poseDetector->setHandPose(QVeltapTouchData::Default);
        else if (!pointing)
            d->poseDetector->setHandPose(QVeltapTouchData::OpenHorizontal);
        if (!pointing) {
            emit internalEnterHandOpenHorizontalState();
            if (fingers.first().touching)
                emit internalEnterSingleHandInteractiveState();
            else
                emit internalEnterNoHandInteractiveState();
            sendUpdateEvents();
            return;
        }
    } else if (d->poseDetector->isActive()) {
        d->poseDetector->setHandPose(QVeltapTouchData::Default);
    }

    emit internalEnterHandPoitingState();
    if (touching == 0)
        emit internalEnterNoHandInteractiveState();
    else if (touching == 1 && (d->touchFingerId == -1 || d->touchFingerId == main.id))
        emit internalEnterSingleHandInteractiveState();
    else if (touching == 1)
        emit internalEnterNoHandInteractiveState();
    else
        emit internalEnterMultiHandsInteractiveState();
    sendUpdateEvents();
}
