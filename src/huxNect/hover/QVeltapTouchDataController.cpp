#include "QVeltapTouchDataController.h"

#include "QVeltapTouchDataController_p.h"
#include "QVeltaptouchHandPoseDetector.h"
#include "huxFactorySingleton.h"
#include "huxHoverFrameDecision_p.h"
#include "huxNectLogging.h"
#include "huxVeltapTouchActivityLog.h"

#include <QGlobalStatic>
#include <QState>
#include <QStateMachine>
#include <QTimer>

namespace {
// its timers, state machine and receiver belong to the application's thread
// and must not outlive the application
huxFactorySingleton<QVeltapTouchDataController, huxSingleton::Thread::Application,
                    huxSingleton::Lifetime::Application>
    singleton;

// one activity log for every controller of the process
Q_GLOBAL_STATIC(huxVeltapTouchActivityLog, processActivityLog)

const int fingerExitMilliseconds = 500;

// the public signals of the states that have them, in the order of signallingStates()
struct StateSignals
{
    void (QVeltapTouchDataController::*entered)();
    void (QVeltapTouchDataController::*exited)();
};
using C = QVeltapTouchDataController;
const StateSignals stateSignals[] = {
    { &C::defaultStateEntered, &C::defaultStateExited },
    { &C::handPointingStateEntered, &C::handPointingStateExited },
    { &C::handOpenHorizontalStateEntered, &C::handOpenHorizontalStateExited },
    { &C::noHandInteractiveStateEntered, &C::noHandInteractiveStateExited },
    { &C::singleHandInteractiveStateEntered, &C::singleHandInteractiveStateExited },
    { &C::multiHandsInteractiveStateEntered, &C::multiHandsInteractiveStateExited },
    { &C::handOpenHorizontalDefaultStateEntered, &C::handOpenHorizontalDefaultStateExited },
    { &C::handOpenHorizontalInteractiveStateEntered, &C::handOpenHorizontalInteractiveStateExited },
};
} // namespace

QVeltapTouchDataControllerPrivate::QVeltapTouchDataControllerPrivate(
    QVeltapTouchDataController *owner, QVeltapTouchDataController::ControllerType type)
    : q_ptr(owner)
    , role(type)
    , driver(calibration, owner,
             [owner](const QPointF &position) { emit owner->fingerPositionChanged(position); })
{ }

QVeltapTouchDataControllerPrivate::~QVeltapTouchDataControllerPrivate() = default;

bool QVeltapTouchDataControllerPrivate::isBlocking() const
{
    return blockTimer->isActive();
}

void QVeltapTouchDataControllerPrivate::setHandedOver(bool value)
{
    handedOver = value;
    updateInteractive();
}

void QVeltapTouchDataControllerPrivate::updateInteractive()
{
    Q_Q(QVeltapTouchDataController);
    const bool on = switchedOn && handedOver;
    if (on == interactive)
        return;
    interactive = on;
    if (!on) {
        // A controller that stops interacting sees no hand: it leaves its
        // states as a frame without fingers would, so that their exit
        // handlers release the press, end the touch and hover sequences, and
        // every entered signal is followed by its exited one. DEFAULT's entry
        // hands over to no secondary: a controller that stops interacting
        // turns no other on. The machine keeps running in DEFAULT, where
        // every query reports no hand; frames are not fetched until the
        // controller interacts again.
        emit q->internalEnterDefault();
        return;
    }
    // a frame that waited while the controller was not interactive is dropped
    if (producer)
        producer->veltapTouchData();
    // back in DEFAULT, it sees no hand: its secondary may interact
    if (secondary && states->isActive(states->defaultState))
        secondary->d_func()->setHandedOver(true);
}

QVeltapTouchDataController *QVeltapTouchDataController::instance()
{
    return singleton.instance();
}

void QVeltapTouchDataController::destroy()
{
    singleton.destroy();
}

bool QVeltapTouchDataController::isSingletonNull()
{
    return singleton.isNull();
}

void QVeltapTouchDataController::destroyObject()
{
    destroy();
}

QVeltapTouchDataController::QVeltapTouchDataController(ControllerType type)
    : QObject(nullptr)
    , d_ptr(new QVeltapTouchDataControllerPrivate(this, type))
{
    Q_D(QVeltapTouchDataController);
    d->blockTimer = new QTimer(this);
    d->blockTimer->setSingleShot(true);
    connect(d->blockTimer, &QTimer::timeout, this,
            &QVeltapTouchDataController::onBlockInteractionTimerTimeout);
    d->poseDetector = new QVeltaptouchHandPoseDetector(this);
    initTransitions();
    initConnections();
    d->states->machine->start();
    d->fingerExitTimer = new QTimer(this);
    d->fingerExitTimer->setInterval(fingerExitMilliseconds);
    d->fingerExitTimer->setSingleShot(true);
    connect(d->fingerExitTimer, &QTimer::timeout, this,
            &QVeltapTouchDataController::onFingerExitTimeout);
    if (!processActivityLog.exists())
        processActivityLog()->initialize();
}

QVeltapTouchDataController::~QVeltapTouchDataController()
{
    Q_D(QVeltapTouchDataController);
    // while the controller is whole: the receiver's press, touch and hover end
    d->driver.endOpenInput();
    delete d->secondary;
    d->secondary = nullptr;
}

void QVeltapTouchDataController::initTransitions()
{
    Q_D(QVeltapTouchDataController);
    d->states.reset(new huxHoverStateMachine(this));
}

void QVeltapTouchDataController::initConnections()
{
    Q_D(QVeltapTouchDataController);
    const huxHoverStateMachine &states = *d->states;
    const QList<QState *> signalling = states.signallingStates();
    // public signals first, so that at one state change they come before the handlers
    for (int i = 0; i < signalling.size(); ++i)
        connect(signalling.at(i), &QState::entered, this, stateSignals[i].entered);

    connect(states.noInteractiveState, &QState::entered, this, &C::onNoHandInteractiveStateEntered);
    connect(states.singleInteractiveState, &QState::entered, this,
            &C::onSingleHandInteractiveStateEntered);
    connect(states.singleInteractiveState, &QState::exited, this,
            &C::onSingleHandInteractiveStateExited);
    for (QState *multi : { states.multiInteractiveState, states.multiButSingleInteractiveState }) {
        connect(multi, &QState::entered, this, &C::onMultiHandsInteractiveStateEntered);
        connect(multi, &QState::exited, this, &C::onMultiHandsInteractiveStateExited);
    }
    connect(states.openInteractiveState, &QState::entered, this,
            &C::onHandOpenHorizontalInteractiveStateEntered);
    connect(states.openInteractiveState, &QState::exited, this,
            &C::onHandOpenHorizontalInteractiveStateExited);
    connect(states.defaultState, &QState::entered, this, &C::onHandDefaultStateEntered);
    connect(states.defaultState, &QState::exited, this, &C::onHandDefaultStateExited);

    for (int i = 0; i < signalling.size(); ++i)
        connect(signalling.at(i), &QState::exited, this, stateSignals[i].exited);

    connect(d->poseDetector, &QVeltaptouchHandPoseDetector::completed, this,
            &C::onHandPoseDetected);
}

QVeltapTouchDataController *QVeltapTouchDataController::activeController() const
{
    Q_D(const QVeltapTouchDataController);
    if (d->secondary && d->secondary->isInteractive())
        return d->secondary;
    return const_cast<QVeltapTouchDataController *>(this);
}

void QVeltapTouchDataController::setProducer(QAbstractVeltapTouchController *producer)
{
    Q_D(QVeltapTouchDataController);
    if (producer == d->producer)
        return;
    if (d->producer)
        disconnect(d->producer, nullptr, this, nullptr);
    d->producer = producer;
    if (!producer)
        return;
    connect(producer, &QAbstractVeltapTouchController::veltapTouchDataReady, this,
            &QVeltapTouchDataController::onVeltapTouchDataReady);
    // a frame handed over before this connection would never be followed by
    // another ready signal: take it, so that the next frame signals again
    producer->veltapTouchData();
    readCalibration();
    updateScreenGeometry();
    readRequestedSensorId();
    readAdvancedSettingsValues();
    d->hysteresis = d->settings.parameters().hysteresisMagnitude;
    d->states->setSingleHandTransitionTarget(producer->type()
                                             != QAbstractVeltapTouchController::FOGALE);
}

QAbstractVeltapTouchController *QVeltapTouchDataController::producer() const
{
    Q_D(const QVeltapTouchDataController);
    return d->producer;
}

void QVeltapTouchDataController::setSecondaryProducer(QAbstractVeltapTouchController *producer)
{
    Q_D(QVeltapTouchDataController);
    if (d->secondary && d->secondary->producer() == producer)
        return;
    delete d->secondary;
    d->secondary = nullptr;
    if (!producer)
        return;
    auto *secondary = new QVeltapTouchDataController(Secondary);
    d->secondary = secondary;
    secondary->setProducer(producer);
    if (d->driver.receiver())
        secondary->setReceiver(d->driver.receiver());
    connect(secondary, &C::fingerPositionChanged, this, &C::fingerPositionChanged);
    connect(secondary, &C::trackedFingerExited, this, &C::trackedFingerExited);
    connect(secondary, &C::veltaptouchDataChanged, this, &C::veltaptouchDataChanged);
    for (const StateSignals &state : stateSignals) {
        connect(secondary, state.entered, this, state.entered);
        connect(secondary, state.exited, this, state.exited);
    }
    connect(secondary, &C::staticHandOpenPoseDetected, this, &C::staticHandOpenPoseDetected);
}

QAbstractVeltapTouchController *QVeltapTouchDataController::secondaryProducer() const
{
    Q_D(const QVeltapTouchDataController);
    return d->secondary ? d->secondary->producer() : nullptr;
}

QVeltapTouchDataController *QVeltapTouchDataController::secondaryController() const
{
    Q_D(const QVeltapTouchDataController);
    return d->secondary;
}

void QVeltapTouchDataController::setReceiver(QWidget *receiver)
{
    Q_D(QVeltapTouchDataController);
    if (d->secondary)
        d->secondary->setReceiver(receiver);
    if (d->driver.setReceiver(receiver))
        updateScreenGeometry();
}

QWidget *QVeltapTouchDataController::receiver() const
{
    Q_D(const QVeltapTouchDataController);
    return d->driver.receiver();
}

void QVeltapTouchDataController::setType(ControllerType type)
{
    Q_D(QVeltapTouchDataController);
    d->role = type;
}

QVeltapTouchDataController::ControllerType QVeltapTouchDataController::type() const
{
    Q_D(const QVeltapTouchDataController);
    return d->role;
}

void QVeltapTouchDataController::setInteractive(bool interactive)
{
    Q_D(QVeltapTouchDataController);
    d->switchedOn = interactive;
    d->updateInteractive();
}

bool QVeltapTouchDataController::isInteractive() const
{
    Q_D(const QVeltapTouchDataController);
    return d->interactive;
}

int QVeltapTouchDataController::mainState() const
{
    Q_D(const QVeltapTouchDataController);
    const QVeltapTouchDataControllerPrivate *other =
        d->secondary ? d->secondary->d_func() : nullptr;
    if (d->states->isActive(d->states->pointingState)
        || (other && other->states->isActive(other->states->pointingState)))
        return 1;
    if (d->states->isActive(d->states->openState)
        || (other && other->states->isActive(other->states->openState)))
        return 2;
    return 0;
}

bool QVeltapTouchDataController::isInsideInteractiveArea() const
{
    Q_D(const QVeltapTouchDataController);
    if (d->secondary && d->secondary->isInsideInteractiveArea())
        return true;
    return d->states->isSingleInteractive() || d->states->isMultiInteractive();
}

bool QVeltapTouchDataController::isMultiHandInteractive() const
{
    Q_D(const QVeltapTouchDataController);
    if (d->secondary && d->secondary->isMultiHandInteractive())
        return true;
    return d->states->isMultiInteractive();
}

bool QVeltapTouchDataController::isOneHandInsideInteractiveArea() const
{
    Q_D(const QVeltapTouchDataController);
    if (d->secondary && d->secondary->isOneHandInsideInteractiveArea())
        return true;
    return d->states->isSingleInteractive() || d->states->isActive(d->states->openInteractiveState);
}

void QVeltapTouchDataController::onHandDefaultStateEntered()
{
    Q_D(QVeltapTouchDataController);
    d->driver.endHoverSequence();
    // not while this controller stops interacting (see updateInteractive)
    if (d->secondary && d->interactive)
        d->secondary->d_func()->setHandedOver(true);
    processActivityLog()->logControllerIdle(this);
}

void QVeltapTouchDataController::onHandDefaultStateExited()
{
    Q_D(QVeltapTouchDataController);
    if (d->secondary)
        d->secondary->d_func()->setHandedOver(false);
    processActivityLog()->logControllerInUse(this);
}

void QVeltapTouchDataController::onNoHandInteractiveStateEntered()
{
    Q_D(QVeltapTouchDataController);
    if (!d->isBlocking())
        return;
    d->blockTimer->stop();
    emit blockInteractionEnded();
}

void QVeltapTouchDataController::onSingleHandInteractiveStateEntered()
{
    Q_D(QVeltapTouchDataController);
    d->driver.takeTouchFinger();
    if (!d->isBlocking())
        d->driver.pressMouse();
}

void QVeltapTouchDataController::onSingleHandInteractiveStateExited()
{
    Q_D(QVeltapTouchDataController);
    if (!d->isBlocking())
        d->driver.releaseMouse();
    d->driver.dropTouchFinger();
}

void QVeltapTouchDataController::onHandOpenHorizontalInteractiveStateEntered()
{
    Q_D(QVeltapTouchDataController);
    d->driver.takeTouchFinger();
    d->driver.pressMouse();
}

void QVeltapTouchDataController::onHandOpenHorizontalInteractiveStateExited()
{
    Q_D(QVeltapTouchDataController);
    d->driver.releaseMouse();
    d->driver.dropTouchFinger();
}

void QVeltapTouchDataController::onMultiHandsInteractiveStateEntered()
{
    Q_D(QVeltapTouchDataController);
    d->driver.beginTouch();
}

void QVeltapTouchDataController::onMultiHandsInteractiveStateExited()
{
    Q_D(QVeltapTouchDataController);
    d->driver.endTouch();
}

void QVeltapTouchDataController::onFingerExitTimeout()
{
    emit internalEnterDefault();
}

void QVeltapTouchDataController::onHandPoseDetected(int pose)
{
    qCDebug(lcHuxNect) << "static hand pose detected:" << pose;
    emit staticHandOpenPoseDetected();
}

void QVeltapTouchDataController::printCurrentEnterStates()
{
    printCurrentStates("SM: ENTER ");
}

void QVeltapTouchDataController::printCurrentExitStates()
{
    printCurrentStates("SM: EXIT ");
}

void QVeltapTouchDataController::printCurrentStates(const char *prefix)
{
    Q_D(QVeltapTouchDataController);
    const QString names = d->states->activeStateNames();
    if (!names.isEmpty())
        qCDebug(lcHuxNect).noquote().nospace() << prefix << names << " STATE";
}

// --- frame loop

void QVeltapTouchDataController::onVeltapTouchDataReady()
{
    Q_D(QVeltapTouchDataController);
    if (!d->producer || !d->interactive)
        return;
    updateScreenGeometry();
    QVeltapTouchData frame = d->producer->veltapTouchData();

    huxHoverFrameDecision::Context context;
    context.touchFingerId = d->driver.touchFingerId();
    context.hysteresis = d->hysteresis;
    context.maximumDistance = advancedSettingValue(MaximumFingerDistance).toDouble();
    context.singleInteractive = d->states->isSingleInteractive();
    context.multiInteractive = d->states->isActive(d->states->multiInteractiveState);
    QList<QVeltapTouchData::Finger> fingers =
        huxHoverFrameDecision::classify(frame.fingerData(), context);
    for (QVeltapTouchData::Finger &finger : fingers)
        finger.displayPosition = sensorToDisplay(finger.fingerTip);
    frame.setFingerData(fingers);
    d->driver.startFrame(frame);

    d->fingerExitTimer->start();
    processVeltaptouchData(d->driver.currentFrame());
    if (!d->states->isActive(d->states->pointingState))
        d->driver.endHoverSequence();
    else if (d->driver.receiver())
        d->driver.sendHoverEvents();
    emit veltaptouchDataChanged(d->driver.currentFrame());
    d->driver.finishFrame();
}

void QVeltapTouchDataController::processVeltaptouchData(const QVeltapTouchData &data)
{
    Q_D(QVeltapTouchDataController);
    const huxHoverFrameDecision decision(data.fingerData(), d->driver.touchFingerId());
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

// --- events and blocking

void QVeltapTouchDataController::sendUpdateEvents()
{
    Q_D(QVeltapTouchDataController);
    if ((d->states->isSingleInteractive() && !d->isBlocking())
        || d->states->isActive(d->states->openInteractiveState))
        d->driver.moveMouse();
    else if (d->states->isMultiInteractive())
        d->driver.updateTouch();
}

void QVeltapTouchDataControllerPrivate::restartSequence(
    bool inState, void (huxHoverInputDriver::*endSequence)(),
    void (huxHoverInputDriver::*beginSequence)(), bool endOnly)
{
    if (!inState || isBlocking())
        return;
    if (driver.isSequenceOpen())
        (driver.*endSequence)();
    if (!endOnly)
        (driver.*beginSequence)();
}

void QVeltapTouchDataController::resetMouseEvents(bool releaseOnly)
{
    QVeltapTouchDataControllerPrivate *d = activeController()->d_func();
    d->restartSequence(d->states->isSingleInteractive(), &huxHoverInputDriver::releaseMouse,
                       &huxHoverInputDriver::pressMouse, releaseOnly);
}

void QVeltapTouchDataController::resetTouchEvents(bool endOnly)
{
    QVeltapTouchDataControllerPrivate *d = activeController()->d_func();
    d->restartSequence(d->states->isMultiInteractive(), &huxHoverInputDriver::endTouch,
                       &huxHoverInputDriver::beginTouch, endOnly);
}

void QVeltapTouchDataController::resetInteractions(bool releaseOnly)
{
    QVeltapTouchDataController *active = activeController();
    QVeltapTouchDataControllerPrivate *d = active->d_func();
    if (d->states->isSingleInteractive())
        active->resetMouseEvents(releaseOnly);
    else if (d->states->isMultiInteractive())
        active->resetTouchEvents(releaseOnly);
}

void QVeltapTouchDataController::blockInteractions(int timeout)
{
    QVeltapTouchDataController *active = activeController();
    if (active != this) {
        active->blockInteractions(timeout);
        return;
    }
    Q_D(QVeltapTouchDataController);
    resetInteractions(true);
    d->blockTimer->setInterval(timeout);
    d->blockTimer->start();
    emit blockInteractionStarted();
}

void QVeltapTouchDataController::onBlockInteractionTimerTimeout()
{
    emit blockInteractionEnded();
    resetInteractions(false);
}

void QVeltapTouchDataController::setBlockInteractionsOnHandMotion(
    QVeltapTouchData::FingerMotion motion, bool value)
{
    Q_D(QVeltapTouchDataController);
    if (d->secondary)
        d->secondary->setBlockInteractionsOnHandMotion(motion, value);
    d->driver.setMotionBlocked(motion, value);
}

bool QVeltapTouchDataController::areInteractionsBlockedOnHandMotion(
    QVeltapTouchData::FingerMotion motion) const
{
    Q_D(const QVeltapTouchDataController);
    return d->driver.isMotionBlocked(motion);
}

double QVeltapTouchDataController::gripFactor() const
{
    return activeController()->d_func()->driver.gripFactor();
}

void QVeltapTouchDataController::setClampRect(const huxCompositeRectF &rect)
{
    Q_D(QVeltapTouchDataController);
    d->driver.setClampRect(rect);
}

huxCompositeRectF QVeltapTouchDataController::clampRect() const
{
    Q_D(const QVeltapTouchDataController);
    return d->driver.clampRect();
}

// --- calibration and screen geometry

void QVeltapTouchDataController::updateScreenGeometry()
{
    Q_D(QVeltapTouchDataController);
    d->calibration.updateScreenGeometry(d->driver.receiver());
}

QPointF QVeltapTouchDataController::sensorToDisplay(const QVector3D &point) const
{
    Q_D(const QVeltapTouchDataController);
    return d->calibration.sensorToDisplay(point);
}

QVector3D QVeltapTouchDataController::displayToSensor(const QPointF &point) const
{
    Q_D(const QVeltapTouchDataController);
    return d->calibration.displayToSensor(point);
}

double QVeltapTouchDataController::screenMillimetresPerPixel() const
{
    return activeController()->d_func()->calibration.millimetresPerPixel();
}

void QVeltapTouchDataController::getCalibrationParameters(QPointF &o1, QVector3D &a, QVector3D &b,
                                                          QPointF &o2, QVector3D &c,
                                                          QVector3D &d) const
{
    const auto &calibration = d_func()->calibration.parameters();
    o1 = calibration.o1;
    a = calibration.a;
    b = calibration.b;
    o2 = calibration.o2;
    c = calibration.c;
    d = calibration.d;
}

void QVeltapTouchDataController::getMirrorViewSettings(QVector3D &center, QVector3D &eye,
                                                       QVector3D &up) const
{
    Q_D(const QVeltapTouchDataController);
    d->calibration.mirrorView(center, eye, up);
}

bool QVeltapTouchDataController::calibrateSensorParameters(QList<QVector3D> sensorPoints,
                                                           QList<QPointF> displayPoints)
{
    Q_D(QVeltapTouchDataController);
    if (!d->calibration.measure(sensorPoints, displayPoints))
        return false;
    if (d->producer)
        d->producer->setCalibrationParameters(d->calibration.parameters());
    return true;
}

bool QVeltapTouchDataController::defaultCalibration(
    QAbstractVeltapTouchController::ControllerType type, int flip, double diagonalInches)
{
    Q_D(QVeltapTouchDataController);
    return d->calibration.setDefault(type, flip, diagonalInches);
}

bool QVeltapTouchDataController::readCalibrationFromRecording(const QString &path)
{
    Q_D(QVeltapTouchDataController);
    return d->calibration.readFromRecording(path);
}

void QVeltapTouchDataController::readCalibration()
{
    Q_D(QVeltapTouchDataController);
    d->calibration.setParameters(huxHoverSettings::readCalibration(d->role));
}

void QVeltapTouchDataController::saveCalibration()
{
    Q_D(QVeltapTouchDataController);
    if (!huxHoverSettings::saveCalibration(d->role, d->calibration.parameters()))
        qCWarning(lcHuxNect) << "Could not save the hover calibration";
}

// --- settings, sensor id and recording

QVariant QVeltapTouchDataController::advancedSettingValue(ScreenSettingsNames name) const
{
    Q_D(const QVeltapTouchDataController);
    return d->settings.value(name);
}

void QVeltapTouchDataController::setAdvancedSettingValue(ScreenSettingsNames name,
                                                         const QVariant &value)
{
    Q_D(QVeltapTouchDataController);
    d->settings.setValue(name, value);
}

huxSettings::Veltaptouch::Parameters QVeltapTouchDataController::advancedSettingsList() const
{
    Q_D(const QVeltapTouchDataController);
    return d->settings.parameters();
}

void QVeltapTouchDataController::readAdvancedSettingsValues()
{
    Q_D(QVeltapTouchDataController);
    d->settings.read(d->role);
}

void QVeltapTouchDataController::saveAdvancedSettingsValues()
{
    Q_D(QVeltapTouchDataController);
    if (!d->settings.save(d->role))
        qCWarning(lcHuxNect) << "Could not save the advanced settings of the hover controller";
}

void QVeltapTouchDataController::initializeControllerFromSettings(
    QAbstractVeltapTouchController *producer)
{
    Q_D(QVeltapTouchDataController);
    if (!producer) {
        qCWarning(lcHuxNect) << "No producer to initialize from the settings";
        return;
    }
    d->settings.applyTo(producer);
    setHysteresisMagnitude(advancedSettingValue(HysteresisMagnitude).toReal());
    producer->setCalibrationParameters(d->calibration.parameters());
}

double QVeltapTouchDataController::hysteresisMagnitude() const
{
    Q_D(const QVeltapTouchDataController);
    return d->hysteresis;
}

void QVeltapTouchDataController::setHysteresisMagnitude(double value)
{
    Q_D(QVeltapTouchDataController);
    d->hysteresis = value;
}

QString QVeltapTouchDataController::requestedSensorId() const
{
    Q_D(const QVeltapTouchDataController);
    return d->requestedSensorId;
}

void QVeltapTouchDataController::setRequestedSensorId(const QString &id)
{
    Q_D(QVeltapTouchDataController);
    if (id == d->requestedSensorId)
        return;
    d->requestedSensorId = id;
    if (d->producer)
        d->producer->setRequestedSensorId(id);
}

void QVeltapTouchDataController::readRequestedSensorId()
{
    Q_D(QVeltapTouchDataController);
    setRequestedSensorId(huxHoverSettings::readRequestedSensorId(d->role));
}

void QVeltapTouchDataController::saveRequestedSensorId()
{
    Q_D(QVeltapTouchDataController);
    if (!huxHoverSettings::saveRequestedSensorId(d->role, d->requestedSensorId))
        qCWarning(lcHuxNect) << "Could not save the requested sensor id";
}

void QVeltapTouchDataController::startRecording()
{
    Q_D(QVeltapTouchDataController);
    if (d->secondary)
        d->secondary->startRecording();
    if (d->recording || !d->producer)
        return;
    d->producer->startRecording();
    d->recording = true;
}

void QVeltapTouchDataController::stopRecording()
{
    Q_D(QVeltapTouchDataController);
    if (d->secondary)
        d->secondary->stopRecording();
    if (!d->recording || !d->producer)
        return;
    d->producer->stopRecording();
    d->recording = false;
}

bool QVeltapTouchDataController::isRecording() const
{
    Q_D(const QVeltapTouchDataController);
    return d->recording;
}
