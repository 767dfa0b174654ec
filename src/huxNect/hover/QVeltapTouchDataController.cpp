#include "QVeltapTouchDataController.h"

#include "QVeltapTouchCoordinateMapper.h"
#include "QVeltapTouchDataController_p.h"
#include "QVeltaptouchHandPoseDetector.h"
#include "huxFactorySingleton.h"
#include "huxHoverFrameDecision_p.h"
#include "huxNectLogging.h"
#include "huxSyntheticInput.h"
#include "huxVeltapTouchActivityLog.h"

#include <QCoreApplication>
#include <QGlobalStatic>
#include <QState>
#include <QStateMachine>
#include <QTimer>
#include <QTouchDevice>
#include <QWidget>

#include <algorithm>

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
    d->blockedMotions.insert(QVeltapTouchData::PrimaryMotion, false);
    d->blockedMotions.insert(QVeltapTouchData::SecondaryMotion, false);
    d->blockTimer = new QTimer(this);
    d->blockTimer->setSingleShot(true);
    connect(d->blockTimer, &QTimer::timeout, this,
            &QVeltapTouchDataController::onBlockInteractionTimerTimeout);
    d->poseDetector = new QVeltaptouchHandPoseDetector(this);
    d->touchDevice.reset(huxSyntheticInput::createTouchDevice(QStringLiteral("VeltapTouchDevice")));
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
    d->endOpenInput();
    delete d->secondary;
    d->secondary = nullptr;
    qDeleteAll(d->mappers);
    d->mappers.clear();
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
    if (d->receiver)
        secondary->setReceiver(d->receiver);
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
    if (receiver == d->receiver)
        return;
    // the old receiver's child must not be left pressed or touched, nor the
    // old receiver hovered
    d->endOpenInput();
    d->receiver = receiver;
    updateScreenGeometry();
}

QWidget *QVeltapTouchDataController::receiver() const
{
    Q_D(const QVeltapTouchDataController);
    return d->receiver;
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
    d->endHoverSequence();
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
    if (!d->blockTimer->isActive())
        return;
    d->blockTimer->stop();
    emit blockInteractionEnded();
}

void QVeltapTouchDataController::onSingleHandInteractiveStateEntered()
{
    Q_D(QVeltapTouchDataController);
    d->touchFingerId = huxHoverFrameDecision::firstTouchingId(d->currentData.fingerData());
    if (!d->isBlocking())
        d->sendMousePressEvent();
}

void QVeltapTouchDataController::onSingleHandInteractiveStateExited()
{
    Q_D(QVeltapTouchDataController);
    if (!d->isBlocking())
        d->sendMouseReleaseEvent();
    d->touchFingerId = -1;
}

void QVeltapTouchDataController::onHandOpenHorizontalInteractiveStateEntered()
{
    Q_D(QVeltapTouchDataController);
    d->touchFingerId = huxHoverFrameDecision::firstTouchingId(d->currentData.fingerData());
    d->sendMousePressEvent();
}

void QVeltapTouchDataController::onHandOpenHorizontalInteractiveStateExited()
{
    Q_D(QVeltapTouchDataController);
    d->sendMouseReleaseEvent();
    d->touchFingerId = -1;
}

void QVeltapTouchDataController::onMultiHandsInteractiveStateEntered()
{
    Q_D(QVeltapTouchDataController);
    d->sendTouchBeginEvent();
}

void QVeltapTouchDataController::onMultiHandsInteractiveStateExited()
{
    Q_D(QVeltapTouchDataController);
    d->sendTouchEndEvent();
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
    QStringList names;
    const auto configuration = d->states->machine->configuration();
    for (const QAbstractState *state : configuration) {
        if (!state->objectName().isEmpty())
            names << state->objectName();
    }
    if (names.isEmpty())
        return;
    std::sort(names.begin(), names.end());
    qCDebug(lcHuxNect).noquote().nospace()
        << prefix << QString::fromLatin1(names.join(QLatin1Char(',')).toLatin1()) << " STATE";
}
