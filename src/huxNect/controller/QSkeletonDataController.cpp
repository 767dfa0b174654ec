#include "QSkeletonDataController.h"

#include "QSkeletonDataController_p.h"
#include "QSkeletonDataEvent.h"
#include "QSkeletonDataHelper.h"
#include "QSkeletonDataScreenCoordinateMapper.h"
#include "QSkeletonDepthMapFilterEngine.h"
#include "QSkeletonDepthMapThresholdFilter.h"
#include "QSkeletonGestureManager.h"
#include "QSkeletonHandPoseDetector.h"
#include "QSkeletonPoseManager.h"
#include "VavodiAbstractController.h"
#include "VavodiParameters.h"
#include "VavodiWorkerThread.h"
#include "huxFactorySingleton.h"
#include "huxHandPoseRecorder.h"
#include "huxNectCommonHelper.h"
#include "huxNectLogging.h"
#include "huxSkeletonInteractionState_p.h"
#include "huxSyntheticInput.h"

#include <QCoreApplication>
#include <QScreen>
#include <QStateMachine>
#include <QThread>
#include <QTouchDevice>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {
// its timers, state machine and receiver belong to the application's thread
// and must not outlive the application
huxFactorySingleton<QSkeletonDataController, huxSingleton::Thread::Application,
                    huxSingleton::Lifetime::Application>
    singleton;

// a jump of the centre of mass beyond this between two frames is another body
constexpr double maxCenterOfMassJump = 1000.0;
// the interaction factor reaches 1 this far beyond the default distance
constexpr double factorRange = 200.0;

unsigned short depthOfForearm(const QSkeletonDataPoint &hand, const QSkeletonDataPoint &elbow)
{
    const double middle = (double(hand.vec().z()) + double(elbow.vec().z())) / 2.0;
    return static_cast<unsigned short>(qBound(0.0, middle, 65535.0));
}

double horizontalDistance(const QVector3D &a, const QVector3D &b)
{
    const double dx = double(a.x()) - double(b.x());
    const double dz = double(a.z()) - double(b.z());
    return std::sqrt(dx * dx + dz * dz);
}
} // namespace

QSkeletonDataControllerPrivate::QSkeletonDataControllerPrivate(QSkeletonDataController *q)
    : q_ptr(q)
{ }

QSkeletonDataControllerPrivate::~QSkeletonDataControllerPrivate() = default;

QSkeletonDataController *QSkeletonDataController::instance()
{
    return singleton.instance();
}

void QSkeletonDataController::destroy()
{
    singleton.destroy();
}

bool QSkeletonDataController::isSingletonNull()
{
    return singleton.isNull();
}

void QSkeletonDataController::destroyObject()
{
    destroy();
}

QSkeletonDataController::QSkeletonDataController()
    : d_ptr(new QSkeletonDataControllerPrivate(this))
{
    Q_D(QSkeletonDataController);
    huxSkeletonInteractionState::reset();
    d->newUserWaitTimer.setSingleShot(false);
    for (QTimer *timer : { &d->leftArmDefaultTimer, &d->rightArmDefaultTimer,
                           &d->ignoreInteractionRightTimer, &d->ignoreInteractionLeftTimer,
                           &d->topAreaTimer, &d->leftAreaTimer, &d->rightAreaTimer })
        timer->setSingleShot(true);

    // read once: later settings changes do not reach the mappers
    const VavodiParameters *parameters = huxNectCommonHelper::parameters();
    auto makeMapper = [this, parameters](QSkeletonData::BodyPartType part) {
        auto *mapper = new QSkeletonDataScreenCoordinateMapper(part, this);
        mapper->setSensitivity(parameters->sensitivityFactor());
        mapper->setSpeedFactor(parameters->speedFactor());
        return mapper;
    };
    d->leftHandMapper = makeMapper(QSkeletonData::LeftCenteredHand);
    d->rightHandMapper = makeMapper(QSkeletonData::RightCenteredHand);
    d->leftCustomHandMapper = makeMapper(QSkeletonData::LeftCustomCenteredHand);
    d->rightCustomHandMapper = makeMapper(QSkeletonData::RightCustomCenteredHand);

    d->poseManager = new QSkeletonPoseManager(this);
    d->gestureManager = new QSkeletonGestureManager(this);
    d->filterEngine = new QSkeletonDepthMapFilterEngine(this);
    d->thresholdFilter = new QSkeletonDepthMapThresholdFilter(this);
    d->filterEngine->addFilter(d->thresholdFilter);
    d->touchDevice.reset(huxSyntheticInput::createTouchDevice(QStringLiteral("Touch Device")));
    d->touchDevice->setType(QTouchDevice::TouchScreen);
    d->leftHandPoseDetector = new QSkeletonHandPoseDetector(this);
    d->rightHandPoseDetector = new QSkeletonHandPoseDetector(this);

    d->buildStateMachine();

    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this,
                &QSkeletonDataController::onAppClosing);
    connect(&d->newUserWaitTimer, &QTimer::timeout, this,
            &QSkeletonDataController::onNewUserWaitTimout);
    connect(&d->ignoreInteractionRightTimer, &QTimer::timeout, this,
            &QSkeletonDataController::onIgnoreInteractionRightTimerTimeOut);
    connect(&d->ignoreInteractionLeftTimer, &QTimer::timeout, this,
            &QSkeletonDataController::onIgnoreInteractionLeftTimerTimeOut);
    connect(d->gestureManager, &QSkeletonGestureManager::leftArmClick, this,
            &QSkeletonDataController::leftArmClick);
    connect(d->gestureManager, &QSkeletonGestureManager::rightArmClick, this,
            &QSkeletonDataController::rightArmClick);
    connect(d->gestureManager, &QSkeletonGestureManager::leftArmClick, this,
            &QSkeletonDataController::onLeftArmClick);
    connect(d->gestureManager, &QSkeletonGestureManager::rightArmClick, this,
            &QSkeletonDataController::onRightArmClick);

    // the relays first, so a completed pose is announced before it toggles the mode
    QSkeletonHandPoseDetector *left = d->leftHandPoseDetector;
    QSkeletonHandPoseDetector *right = d->rightHandPoseDetector;
    connect(left, &QSkeletonHandPoseDetector::completed, this,
            &QSkeletonDataController::leftHandPoseDetected);
    connect(right, &QSkeletonHandPoseDetector::completed, this,
            &QSkeletonDataController::rightHandPoseDetected);
    connect(left, &QSkeletonHandPoseDetector::started, this,
            &QSkeletonDataController::leftHandPoseStarted);
    connect(right, &QSkeletonHandPoseDetector::started, this,
            &QSkeletonDataController::rightHandPoseStarted);
    connect(left, &QSkeletonHandPoseDetector::canceled, this,
            &QSkeletonDataController::leftHandPoseCanceled);
    connect(right, &QSkeletonHandPoseDetector::canceled, this,
            &QSkeletonDataController::rightHandPoseCanceled);
    connect(left, &QSkeletonHandPoseDetector::progressed, this,
            &QSkeletonDataController::leftHandPoseProgressed);
    connect(right, &QSkeletonHandPoseDetector::progressed, this,
            &QSkeletonDataController::rightHandPoseProgressed);
    connect(left, &QSkeletonHandPoseDetector::completed, this,
            &QSkeletonDataController::onHandPoseDetected);
    connect(right, &QSkeletonHandPoseDetector::completed, this,
            &QSkeletonDataController::onHandPoseDetected);

    d->stateMachine->start();
    d->nameStates();
}

QSkeletonDataController::~QSkeletonDataController()
{
    Q_D(QSkeletonDataController);
    d->stateMachine->stop();
    d->recorder.reset();
    huxSkeletonInteractionState::reset();
}

bool QSkeletonDataController::event(QEvent *event)
{
    if (event->type() != QSkeletonDataEvent::EventType)
        return QObject::event(event);
    // the type number is not ours alone: another event of that number is not a frame
    const auto *frame = dynamic_cast<const QSkeletonDataEvent *>(event);
    if (!frame)
        return QObject::event(event);
    onSkeletonDataChanged(frame->skeletonData());
    emit cameraImageReady(frame->cameraImage());
    emit depthImageReady(frame->depthImage());
    return true;
}

void QSkeletonDataController::onSkeletonDataChanged(QSkeletonData data)
{
    Q_D(QSkeletonDataController);
    // the stored reference follows the body, so only arm motion relative to it counts
    QSkeletonDataHelper::adjustSkeletonCenterOfMasses(data, d->referenceData);
    if (!d->interactive || d->newUserWait) {
        d->runHandPosePath(data);
        return;
    }
    if (data.id() != -1)
        setCurrentActiveUser(data.id());
    processSkeletonDataChanged(data);
    if (isInInteractiveState() || isAboutToInteractState())
        d->updateInteractionFeedback(data);
    else
        d->interactiveFactor = 0.0;
}

void QSkeletonDataControllerPrivate::runHandPosePath(const QSkeletonData &data)
{
    Q_Q(QSkeletonDataController);
    if (data.isNull()) {
        q->setLeftHandPoseDetectionEnabled(false);
        q->setRightHandPoseDetectionEnabled(false);
        return;
    }
    if (data.id() != handPoseUser) {
        if (handPoseUser != -1) {
            q->setLeftHandPoseDetectionEnabled(false);
            q->setRightHandPoseDetectionEnabled(false);
        }
        handPoseUser = data.id();
    }
    if (data.leftHandState() == QSkeletonData::HandL) {
        q->setLeftHandPoseDetectionEnabled(true);
        leftHandPoseDetector->setHandPose(QSkeletonData::HandL);
    } else if (leftHandPoseDetector->isActive()) {
        leftHandPoseDetector->setHandPose(data.leftHandState());
    }
    if (data.rightHandState() == QSkeletonData::HandL) {
        q->setRightHandPoseDetectionEnabled(true);
        rightHandPoseDetector->setHandPose(QSkeletonData::HandL);
    } else if (rightHandPoseDetector->isActive()) {
        rightHandPoseDetector->setHandPose(data.rightHandState());
    }
}

void QSkeletonDataControllerPrivate::feedHandPoseDetectors(const QSkeletonData &data)
{
    leftHandPoseDetector->setHandPose(data.leftHandState());
    rightHandPoseDetector->setHandPose(data.rightHandState());
}

void QSkeletonDataController::processSkeletonDataChanged(const QSkeletonData &data)
{
    Q_D(QSkeletonDataController);
    if (!d->receiver || data.isNull())
        return;
    if (!d->lastUserData.isNull()
        && data.centerOfMass().vec().distanceToPoint(d->lastUserData.centerOfMass().vec())
            > maxCenterOfMassJump) {
        setInteractive(false);
        return;
    }
    if (d->userTrackedPending) {
        emit userTracked(true);
        d->userTrackedPending = false;
    }

    const QList<QSkeletonPose *> poses = d->poseManager->recognize(data, QSkeletonData());
    QSkeletonDataControllerPrivate::PoseMap all;
    QSkeletonDataControllerPrivate::PoseMap detected;
    QList<QSkeletonPose *> detectedPoses;
    for (QSkeletonPose *pose : poses) {
        all.insert(pose->poseType(), pose);
        if (pose->isDetected()) {
            detected.insert(pose->poseType(), pose);
            detectedPoses << pose;
        }
    }

    d->feedHandPoseDetectors(data);

    QList<QSkeletonData::HandState> shownStates;
    if (data.leftHandState() != QSkeletonData::HandElse)
        shownStates << data.leftHandState();
    if (data.rightHandState() != QSkeletonData::HandElse)
        shownStates << data.rightHandState();
    if (!shownStates.isEmpty() && huxNectCommonHelper::parameters()->handPoseRecording()) {
        if (!d->recorder)
            d->recorder.reset(new huxHandPoseRecorder);
        d->recorder->record(data, shownStates);
    }

    const QList<QSkeletonPose *> leftPoses = d->poseManager->leftPoses(detectedPoses);
    const QList<QSkeletonPose *> rightPoses = d->poseManager->rightPoses(detectedPoses);
    QSkeletonDataHelper helper(data, QSkeletonData());

    const QSkeletonData &reference = d->referenceData.isNull() ? data : d->referenceData;
    const int rightResult = QSkeletonDataHelper::detectIfArmEntersOrLeavesInteractionArea(
        data, reference, QSkeletonData::RightSide);
    const int leftResult = QSkeletonDataHelper::detectIfArmEntersOrLeavesInteractionArea(
        data, reference, QSkeletonData::LeftSide);
    const bool rightMoving = rightResult != 0 && !d->ignoreMovingArm;
    const bool leftMoving = leftResult != 0 && !d->ignoreMovingArm;

    d->updateCurrentData(data, rightMoving, leftMoving);
    d->currentData.setRightArmAboutToInteract(rightResult != 0);
    d->currentData.setLeftArmAboutToInteract(leftResult != 0);

    d->emitPoseTriggers(all, detected, leftPoses, rightPoses, data, leftMoving, leftResult,
                        rightMoving, rightResult);
    d->gestureManager->processPoses(helper, poses);
    d->updateArmAndAreaTimers(data);
    d->countArmCrossing(data, rightMoving, leftMoving);
    sendTouchEvents(rightMoving, leftMoving);
    emit skeletonDataChanged(data);

    if (rightMoving && rightResult < 0) {
        d->ignoreInteractionRight = true;
        d->ignoreInteractionRightTimer.start(d->ignoreInteractionInterval);
    }
    if (leftMoving && leftResult < 0) {
        d->ignoreInteractionLeft = true;
        d->ignoreInteractionLeftTimer.start(d->ignoreInteractionInterval);
    }
    qDeleteAll(poses);
}

void QSkeletonDataControllerPrivate::updateInteractionFeedback(const QSkeletonData &data)
{
    Q_Q(QSkeletonDataController);
    QSkeletonDataHelper helper(data, referenceData);
    const QSkeletonData &user = helper.user();
    const QSkeletonData &reference =
        helper.referenceUser().isNull() ? user : helper.referenceUser();
    const QVector3D centre = reference.centerOfMass().vec();
    auto reach = [&](QSkeletonData::QSkeletonSide side) {
        return horizontalDistance(user.centeredHand(side).vec(), centre);
    };
    double reached = 0.0;
    bool measured = true;
    if ((interactiveLeftState->active() || aboutToInteractLeftState->active())
        && user.leftArmReliable())
        reached = reach(QSkeletonData::LeftSide);
    else if ((interactiveRightState->active() || aboutToInteractRightState->active())
             && user.rightArmReliable())
        reached = reach(QSkeletonData::RightSide);
    else if (touchInteractiveState->active() && user.leftArmReliable() && user.rightArmReliable())
        reached = std::max(reach(QSkeletonData::LeftSide), reach(QSkeletonData::RightSide));
    else
        measured = false;
    if (measured) {
        const double defaultDistance = huxNectCommonHelper::parameters()->defaultDistance();
        interactiveFactor = qBound(0.0, (reached - defaultDistance) / factorRange, 1.0);
    }

    const unsigned short left = depthOfForearm(data.leftHand(), data.leftElbow());
    const unsigned short right = depthOfForearm(data.rightHand(), data.rightElbow());
    thresholdFilter->setThreshold(std::min(left, right));
    if (filterEngine->process(data) == 0) {
        const int alpha = qBound(0, int(interactiveFactor * 255.0), 255);
        emit q->processedDepthImageReady(
            filterEngine->createDepthImageFromOutput(data, QColor(255, 255, 255, alpha)));
    }
}

void QSkeletonDataController::setCurrentActiveUser(int id)
{
    Q_D(QSkeletonDataController);
    if (id == d->currentActiveUser)
        return;
    emit internalEnterDefault();
    d->currentActiveUser = id;
    d->lastUserData = QSkeletonData();
    d->referenceData = QSkeletonData();
    emit activeUserChanged(id);
    if (id != -1) {
        d->newUserWait = true;
        d->newUserWaitTimer.start(d->newUserWaitInterval);
    }
}

int QSkeletonDataController::currentActiveUser() const
{
    return d_func()->currentActiveUser;
}

void QSkeletonDataController::setActiveController(VavodiAbstractController *controller)
{
    Q_D(QSkeletonDataController);
    if (d->activeController) {
        disconnect(d->activeController, &VavodiAbstractController::userLost, this,
                   &QSkeletonDataController::onUserLost);
        disconnect(d->activeController, &VavodiAbstractController::userExited, this,
                   &QSkeletonDataController::onUserExited);
        disconnect(d->activeController, &VavodiAbstractController::userCalibrationStart, this,
                   &QSkeletonDataController::onUserCalibrationStart);
    }
    if (controller) {
        connect(controller, &VavodiAbstractController::userLost, this,
                &QSkeletonDataController::onUserLost);
        connect(controller, &VavodiAbstractController::userExited, this,
                &QSkeletonDataController::onUserExited);
        connect(controller, &VavodiAbstractController::userCalibrationStart, this,
                &QSkeletonDataController::onUserCalibrationStart);
    }
    d->activeController = controller;
}

VavodiAbstractController *QSkeletonDataController::activeController() const
{
    return d_func()->activeController;
}

void QSkeletonDataController::onUserLost(int userId)
{
    Q_D(QSkeletonDataController);
    if (userId != d->currentActiveUser)
        return;
    setCurrentActiveUser(-1);
    emit userTracked(false);
    d->userTrackedPending = true;
    setInteractive(false);
}

void QSkeletonDataController::onUserExited(int userId)
{
    Q_D(QSkeletonDataController);
    if (userId != d->currentActiveUser)
        return;
    emit userTracked(false);
    d->userTrackedPending = true;
}

void QSkeletonDataController::onTrackingLost()
{
    emit userTracked(false);
    d_func()->userTrackedPending = true;
}

void QSkeletonDataController::onUserCalibrationStart(int userId)
{
    if (userId == d_func()->currentActiveUser)
        emit calibrationStarted();
}

void QSkeletonDataController::onNewUserWaitTimout()
{
    d_func()->newUserWait = false;
}

bool QSkeletonDataController::interactive() const
{
    return d_func()->interactive;
}

void QSkeletonDataController::setInteractive(bool interactive)
{
    Q_D(QSkeletonDataController);
    if (interactive == d->interactive)
        return;
    if (!interactive) {
        // the exits of the interactive states still see the mode on and release their input
        emit internalEnterDefault();
        d->interactiveFactor = 0.0;
    }
    d->interactive = interactive;
    huxSkeletonInteractionState::setInteractive(interactive);
    d->lastUserData = QSkeletonData();
    d->referenceData = QSkeletonData();
    emit interactiveStateChanged(interactive);
}

double QSkeletonDataController::interactiveFactor() const
{
    return d_func()->interactiveFactor;
}

bool QSkeletonDataController::ignoreMovingArm() const
{
    return d_func()->ignoreMovingArm;
}

void QSkeletonDataController::setIgnoreMovingArm(bool value)
{
    d_func()->ignoreMovingArm = value;
}

void QSkeletonDataController::onHandPoseDetected(int pose)
{
    if (pose == QSkeletonData::HandL)
        setInteractive(!interactive());
}

void QSkeletonDataController::onActivationPoseTimeout()
{
    setInteractive(false);
}

void QSkeletonDataControllerPrivate::switchHandPoseDetection(QSkeletonData::QSkeletonSide side,
                                                             bool value)
{
    const bool left = side == QSkeletonData::LeftSide;
    QSkeletonHandPoseDetector *detector = left ? leftHandPoseDetector : rightHandPoseDetector;
    if (value == detector->enabled())
        return;
    if (VavodiWorkerThread *worker =
            activeController ? activeController->workerThread() : nullptr) {
        if (left)
            worker->enableLeftHandRecognition(value);
        else
            worker->enableRightHandRecognition(value);
    }
    detector->setEnabled(value);
}

void QSkeletonDataController::setLeftHandPoseDetectionEnabled(bool value)
{
    d_func()->switchHandPoseDetection(QSkeletonData::LeftSide, value);
}

void QSkeletonDataController::setRightHandPoseDetectionEnabled(bool value)
{
    d_func()->switchHandPoseDetection(QSkeletonData::RightSide, value);
}

void QSkeletonDataController::setHandPoseDetectionEnabled(QSkeletonData::QSkeletonSide side,
                                                          bool value)
{
    if (side == QSkeletonData::LeftSide)
        setLeftHandPoseDetectionEnabled(value);
    else if (side == QSkeletonData::RightSide)
        setRightHandPoseDetectionEnabled(value);
}

bool QSkeletonDataController::leftHandPoseDetectionEnabled() const
{
    return d_func()->leftHandPoseDetector->enabled();
}

bool QSkeletonDataController::rightHandPoseDetectionEnabled() const
{
    return d_func()->rightHandPoseDetector->enabled();
}

int QSkeletonDataController::leftHandPoseMatchCount() const
{
    return d_func()->leftHandPoseDetector->matchCount();
}

int QSkeletonDataController::rightHandPoseMatchCount() const
{
    return d_func()->rightHandPoseDetector->matchCount();
}

void QSkeletonDataController::setReceiver(QWidget *receiver)
{
    Q_D(QSkeletonDataController);
    if (receiver == d->receiver)
        return;
    // what the old receiver's widgets were sent must end before they are forgotten
    d->finishPendingInput();
    d->receiver = receiver;
    if (!receiver)
        return;
    const QRect screen = receiver->screen() ? receiver->screen()->geometry() : QRect();
    if (screen.width() > 0 && screen.height() > 0)
        d->clampRect = QSkeletonDataControllerPrivate::clampRectOf(screen.size());
}

QRectF QSkeletonDataControllerPrivate::clampRectOf(const QSize &screen)
{
    const double borderX = 2.0 / screen.width();
    const double borderY = 2.0 / screen.height();
    return QRectF(borderX, borderY, 1.0 - 2.0 * borderX, 1.0 - 2.0 * borderY);
}

QWidget *QSkeletonDataController::receiver() const
{
    return d_func()->receiver;
}

QRectF QSkeletonDataController::clampRect() const
{
    return d_func()->clampRect;
}

void QSkeletonDataController::onAppClosing()
{
    // completes the recording file
    d_func()->recorder.reset();
}

bool QSkeletonDataController::isRecordingHandPoses() const
{
    Q_D(const QSkeletonDataController);
    return d->recorder && d->recorder->isRecording();
}

void QSkeletonDataController::onLeftArmClick() { }

void QSkeletonDataController::onRightArmClick() { }
