#pragma once

#include "QSkeletonData.h"
#include "huxNect_export.h"

#include <QImage>
#include <QObject>
#include <QRectF>
#include <QScopedPointer>

class QWidget;
class VavodiAbstractController;
class QSkeletonDataControllerPrivate;
class huxSingletonAccess;

/*!
 * The process-wide hub of touchless interaction, in the GUI thread.
 *
 * Sensor workers post each selected skeleton frame to instance() as a
 * QSkeletonDataEvent. For every frame the controller follows the active
 * user, debounces hand poses (a completed HandL toggles interactive mode),
 * recognizes arm poses that drive its interaction state machine, and while
 * interactive turns the hands into input for the child widget of the
 * receiver under the hand: with one arm in front a left-button drag (mouse
 * events wrapped in QSkeletonDataMouseEvent, type 1001), with both arms in
 * front a two-point touch sequence. It also reports an interaction factor
 * and a tinted depth image for feedback and can record hand-pose samples.
 *
 * One widget receives one pointer or touch sequence at a time: it always
 * gets the release or touch end of what it was sent, also when the
 * receiver changes or interaction stops.
 */
class HUXNECT_EXPORT QSkeletonDataController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool leftHandPoseDetectionEnabled READ leftHandPoseDetectionEnabled WRITE
                   setLeftHandPoseDetectionEnabled)
    Q_PROPERTY(bool rightHandPoseDetectionEnabled READ rightHandPoseDetectionEnabled WRITE
                   setRightHandPoseDetectionEnabled)
public:
    enum InteractiveState {
        LeftInteractiveState = 0,
        RightInteractiveState = 1,
        TouchInteractiveState = 2,
        NoInteractiveState = 3
    };
    Q_ENUM(InteractiveState)

    //! The singleton, made on first call. It always lives in the application's
    //! thread: a sensor worker that asks first has it made there.
    static QSkeletonDataController *instance();
    static void destroy();
    static bool isSingletonNull();

    bool event(QEvent *event) override;

    // the window whose child widgets receive the synthesized input (not owned;
    // forgotten when deleted)
    void setReceiver(QWidget *receiver);
    QWidget *receiver() const;
    // the sensor controller whose user signals are followed (not owned;
    // forgotten when deleted)
    void setActiveController(VavodiAbstractController *controller);
    VavodiAbstractController *activeController() const;
    // the normalized screen area without a 2-pixel border
    QRectF clampRect() const;
    // hand-pose samples are being recorded: recording is switched on, a
    // sample came and no write has failed
    bool isRecordingHandPoses() const;

    void setCurrentActiveUser(int id);
    int currentActiveUser() const;

    bool interactive() const;
    // 0..1: how far the interacting hand reaches beyond the default distance
    double interactiveFactor() const;
    bool ignoreMovingArm() const;
    // presses, releases, touch begins and ends, and arm crossings sent
    long eventCount() const;
    void resetEventCounter();

    bool inDefaultState() const;
    bool inDefaultLeftState() const;
    bool inDefaultRightState() const;
    bool inIntermediateLeftState() const;
    bool inIntermediateRightState() const;
    bool inIntermediateState() const;
    bool inTopLeftState() const;
    bool inTopRightState() const;
    bool inTopState() const;

signals:
    void enterLeft();
    void leaveLeft();
    void enterRight();
    void leaveRight();
    void enterTop();
    void leaveTop();
    void leftEnterIntermediate();
    void rightEnterIntermediate();
    void leftAboutToInteract();
    void rightAboutToInteract();
    void leftEnterInteractive();
    void leftLeaveInteractive();
    void rightEnterInteractive();
    void rightLeaveInteractive();
    void enterTouchInteractive();
    void leaveTouchInteractive();
    void leftEnterDefault();
    void leftLeaveDefault();
    void rightEnterDefault();
    void rightLeaveDefault();
    void enterDefault();
    void leaveDefault();

    void leftHandPoseDetected(int pose);
    void rightHandPoseDetected(int pose);
    void leftHandPoseStarted(int pose);
    void rightHandPoseStarted(int pose);
    void leftHandPoseCanceled(int pose);
    void rightHandPoseCanceled(int pose);
    void leftHandPoseProgressed(int value);
    void rightHandPoseProgressed(int value);

    void leftArmClick();
    void rightArmClick();

    void userTracked(bool tracked);
    void skeletonDataChanged(QSkeletonData data);
    void cameraImageReady(QImage image);
    void depthImageReady(QImage image);
    void processedDepthImageReady(QImage image);
    void activeUserChanged(int user);
    void interactiveStateChanged(bool interactive);
    void calibrationStarted();

    // triggers of the interaction state machine
    void internalLeftIntermediate();
    void internalLeftAboutToInteract();
    void internalEnterLeft();
    void internalLeaveLeft();
    void internalRightIntermediate();
    void internalRightAboutToInteract();
    void internalEnterRight();
    void internalLeaveRight();
    void internalRightEnterTop();
    void internalRightLeaveTop();
    void internalLeftEnterTop();
    void internalLeftLeaveTop();
    void internalEnterTouchInteractive();
    void internalLeaveTouchInteractive();
    void internalEnterInteractive();
    void internalLeaveInteractive();
    void internalLeftArmEnterFront();
    void internalLeftArmLeaveFront();
    void internalRightArmEnterFront();
    void internalRightArmLeaveFront();
    void internalRightArmEnterDefault();
    void internalLeftArmEnterDefault();
    void internalEnterDefault();
    void internalEnterLeftRightState();
    void internalLeftHandPoseRecognized(int handPose);
    void internalRightHandPoseRecognized(int handPose);

public slots:
    void setInteractive(bool interactive);
    void setIgnoreMovingArm(bool value);
    void setLeftHandPoseDetectionEnabled(bool value);
    bool leftHandPoseDetectionEnabled() const;
    void setRightHandPoseDetectionEnabled(bool value);
    bool rightHandPoseDetectionEnabled() const;
    void setHandPoseDetectionEnabled(QSkeletonData::QSkeletonSide side, bool value);
    int leftHandPoseMatchCount() const;
    int rightHandPoseMatchCount() const;
    virtual void onSkeletonDataChanged(QSkeletonData data);
    void resetRightStateToDefault();
    void resetLeftStateToDefault();
    void resetMouseEvents(QSkeletonData::BodyPartType bodyId, bool releaseOnly);
    void resetMouseEvents(QSkeletonData::BodyPartType bodyId);
    void setIgnoreLeftArea(bool value);
    void setIgnoreRightArea(bool value);
    void setIgnoreTopArea(bool value);
    bool ignoreLeftArea() const;
    bool ignoreRightArea() const;
    bool ignoreTopArea() const;

protected slots:
    void onTouchInteractiveStateEntered();
    void onTouchInteractiveStateExited();
    void onLeftInteractiveStateEntered();
    void onLeftInteractiveStateExited();
    void onRightInteractiveStateEntered();
    void onRightInteractiveStateExited();
    void onLeftArmClick();
    void onRightArmClick();
    void onTrackingLost();
    void onUserExited(int userId);
    void onUserLost(int userId);
    void onUserCalibrationStart(int userId);
    void onActivationPoseTimeout();
    void onNewUserWaitTimout();
    void printCurrentEnterStates();
    void printCurrentExitStates();
    void onIgnoreInteractionRightTimerTimeOut();
    void onIgnoreInteractionLeftTimerTimeOut();
    void onTopAreaTimerTimeout();
    void onLeftAreaTimerTimeout();
    void onRightAreaTimerTimeout();
    void onHandPoseDetected(int pose);
    void onAppClosing();

protected:
    QSkeletonDataController();
    ~QSkeletonDataController() override;
    void destroyObject();

    bool isInInteractiveState() const;
    bool isAboutToInteractState() const;
    InteractiveState interactiveState() const;
    void sendTouchEvents(bool rightMoving, bool leftMoving) const;
    void processSkeletonDataChanged(const QSkeletonData &data);

private:
    friend class huxSingletonAccess;
    Q_DISABLE_COPY(QSkeletonDataController)
    Q_DECLARE_PRIVATE(QSkeletonDataController)
    QScopedPointer<QSkeletonDataControllerPrivate> d_ptr;
};
