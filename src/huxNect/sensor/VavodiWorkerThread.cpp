#include "VavodiWorkerThread.h"

#include "QSkeletonDataAbstractProcess.h"
#include "QSkeletonDataHelper.h"
#include "huxAbstractProcessFactory.h"
#include "huxNectCommonHelper.h"
#include "huxNectLogging.h"
#include "huxRecArmDefaultPose.h"
#include "huxSkeletonInteractionState_p.h"

#include <QAtomicInt>
#include <QPointer>
#include <QTimer>

namespace {
constexpr int activeUserTimeoutMs = 500;
constexpr int defaultPsiBlockMs = 3000;
// the running minimum of the nearest-user search starts here
constexpr int farthestDepth = 100000;

QSkeletonDataAbstractProcess *createHandRecognizer(const char *identifier)
{
    huxAbstractProcess *process =
        huxAbstractProcessFactory::instance()->create(QLatin1String(identifier));
    auto *recognizer = qobject_cast<QSkeletonDataAbstractProcess *>(process);
    if (!recognizer)
        delete process;
    return recognizer;
}
} // namespace

class VavodiWorkerThreadPrivate
{
public:
    explicit VavodiWorkerThreadPrivate(VavodiWorkerThread *q);

    // runs the side's hand recognizer on `user`, which then becomes its output
    void recognizeHand(QSkeletonData &user, QSkeletonData::QSkeletonSide side);
    QSkeletonData selectInteractingUser(const QList<QSkeletonData> &users);
    QSkeletonData selectRaisingUser(const QList<QSkeletonData> &users);

    QAtomicInt leftHandRecognition { 1 };
    QAtomicInt rightHandRecognition { 1 };
    int pendingUser = -1;
    QAtomicInt currentActiveUser { -1 };
    QTimer activeUserTimer;
    QTimer psiPoseTimer;
    huxRecArmDefaultPose *rightArmDefaultPose = nullptr;
    huxRecArmDefaultPose *leftArmDefaultPose = nullptr;
    QPointer<QSkeletonDataAbstractProcess> leftHandRecognizer;
    QPointer<QSkeletonDataAbstractProcess> rightHandRecognizer;
    QTimer frameTimer;
    bool initialized = false;
    QSkeletonData lastSkeleton;
};

VavodiWorkerThreadPrivate::VavodiWorkerThreadPrivate(VavodiWorkerThread *q)
    : activeUserTimer(q)
    , psiPoseTimer(q)
    , frameTimer(q)
{
    activeUserTimer.setSingleShot(true);
    activeUserTimer.setInterval(activeUserTimeoutMs);
    psiPoseTimer.setSingleShot(true);
    frameTimer.setInterval(0);
}

void VavodiWorkerThreadPrivate::recognizeHand(QSkeletonData &user,
                                              QSkeletonData::QSkeletonSide side)
{
    QSkeletonDataAbstractProcess *recognizer =
        side == QSkeletonData::LeftSide ? leftHandRecognizer.data() : rightHandRecognizer.data();
    if (!recognizer)
        return;
    recognizer->setInput(user, 0);
    if (recognizer->update() == 1) {
        if (side == QSkeletonData::LeftSide)
            qCWarning(lcHuxNect) << "error while recognizing left hand pose";
        else
            qCWarning(lcHuxNect) << "error while recognizing right hand pose";
    }
    user = recognizer->outputSkeletonData();
}

QSkeletonData VavodiWorkerThreadPrivate::selectInteractingUser(const QList<QSkeletonData> &users)
{
    int chosen = pendingUser;
    if (chosen != -1) {
        pendingUser = -1;
    } else {
        chosen = currentActiveUser.loadAcquire();
        if (chosen == -1)
            chosen = huxNectCommonHelper::estimateActiveUser(-1, users);
    }
    currentActiveUser.storeRelease(chosen);
    if (chosen == -1)
        return QSkeletonData();

    QSkeletonData result;
    for (const QSkeletonData &user : users) {
        if (user.id() == chosen)
            result = user;
    }
    if (result.isNull())
        return result;
    activeUserTimer.start();
    if (leftHandRecognition.loadAcquire())
        recognizeHand(result, QSkeletonData::LeftSide);
    if (rightHandRecognition.loadAcquire())
        recognizeHand(result, QSkeletonData::RightSide);
    return result;
}

QSkeletonData VavodiWorkerThreadPrivate::selectRaisingUser(const QList<QSkeletonData> &users)
{
    QList<QSkeletonData> rightCandidates;
    QList<QSkeletonData> leftCandidates;
    for (const QSkeletonData &user : users) {
        QSkeletonDataHelper helper(user, QSkeletonData());
        // the rest pose not being recognized means the arm is raised; an
        // undetermined (unreliable) arm does not count
        const bool rightRaised = rightArmDefaultPose
            && rightArmDefaultPose->recognize(helper) == QSkeletonPose::NotDetected;
        const bool leftRaised = leftArmDefaultPose
            && leftArmDefaultPose->recognize(helper) == QSkeletonPose::NotDetected;
        if (rightRaised && leftRaised) {
            if (user.rightHand().vec().z() < user.leftHand().vec().z())
                rightCandidates << user;
            else
                leftCandidates << user;
        } else if (rightRaised) {
            rightCandidates << user;
        } else if (leftRaised) {
            leftCandidates << user;
        }
    }

    QSkeletonData chosen;
    QSkeletonData::QSkeletonSide side = QSkeletonData::RightSide;
    if (rightCandidates.size() + leftCandidates.size() <= 1) {
        if (rightCandidates.size() == 1) {
            chosen = rightCandidates.first();
        } else if (leftCandidates.size() == 1) {
            chosen = leftCandidates.first();
            side = QSkeletonData::LeftSide;
        }
    } else {
        // The nearest candidate of each list; the running minimum is kept as
        // a whole number, so a later candidate must be nearer by its fraction.
        auto nearest = [](const QList<QSkeletonData> &candidates, int *depth) {
            QSkeletonData found;
            int minimum = farthestDepth;
            for (const QSkeletonData &candidate : candidates) {
                const double z = candidate.centerOfMass().vec().z();
                if (z < minimum) {
                    minimum = int(z);
                    found = candidate;
                }
            }
            *depth = minimum;
            return found;
        };
        int rightDepth = 0;
        int leftDepth = 0;
        const QSkeletonData right = nearest(rightCandidates, &rightDepth);
        const QSkeletonData left = nearest(leftCandidates, &leftDepth);
        if (!right.isNull() && !left.isNull()) {
            if (leftDepth <= rightDepth) {
                chosen = left;
                side = QSkeletonData::LeftSide;
            } else {
                chosen = right;
            }
        } else if (!left.isNull()) {
            chosen = left;
            side = QSkeletonData::LeftSide;
        } else {
            chosen = right;
        }
    }

    if (chosen.isNull()) {
        pendingUser = -1;
        return QSkeletonData();
    }
    pendingUser = chosen.id();
    recognizeHand(chosen, side);
    return chosen;
}

VavodiWorkerThread::VavodiWorkerThread(QObject *parent)
    : QObject(parent)
    , d_ptr(new VavodiWorkerThreadPrivate(this))
{
    Q_D(VavodiWorkerThread);
    connect(&d->activeUserTimer, &QTimer::timeout, this,
            &VavodiWorkerThread::onActiveUserTimerTimeout);
    connect(&d->frameTimer, &QTimer::timeout, this, &VavodiWorkerThread::processNextFrame);
}

VavodiWorkerThread::~VavodiWorkerThread() = default;

void VavodiWorkerThread::enableLeftHandRecognition(bool value)
{
    d_func()->leftHandRecognition.storeRelease(value ? 1 : 0);
}

void VavodiWorkerThread::enableRightHandRecognition(bool value)
{
    d_func()->rightHandRecognition.storeRelease(value ? 1 : 0);
}

int VavodiWorkerThread::currentActiveUser() const
{
    return d_func()->currentActiveUser.loadAcquire();
}

bool VavodiWorkerThread::isInitialized() const
{
    return d_func()->initialized;
}

void VavodiWorkerThread::start()
{
    d_func()->frameTimer.start();
}

void VavodiWorkerThread::stop()
{
    d_func()->frameTimer.stop();
}

void VavodiWorkerThread::initialize()
{
    Q_D(VavodiWorkerThread);
    if (d->initialized)
        return;
    VavodiParameters *parameters = huxNectCommonHelper::parameters();
    d->rightArmDefaultPose = new huxRecArmDefaultPose(QSkeletonData::RightSide, parameters, this);
    d->leftArmDefaultPose = new huxRecArmDefaultPose(QSkeletonData::LeftSide, parameters, this);
    d->leftHandRecognizer = createHandRecognizer("cvProcessHandRecognizer_Left");
    d->rightHandRecognizer = createHandRecognizer("cvProcessHandRecognizer_Right");
    // whichever exists is owned by the worker, so none is lost
    if (d->leftHandRecognizer)
        d->leftHandRecognizer->setParent(this);
    if (d->rightHandRecognizer)
        d->rightHandRecognizer->setParent(this);
    if (!d->leftHandRecognizer || !d->rightHandRecognizer)
        qCWarning(lcHuxNect) << "Unable to create hand recognition processes";
    d->initialized = true;
}

void VavodiWorkerThread::blockPsiPose(bool value, int durationMilliSec)
{
    Q_D(VavodiWorkerThread);
    if (value)
        d->psiPoseTimer.start(durationMilliSec);
    else
        d->psiPoseTimer.stop();
}

void VavodiWorkerThread::blockPsiPose(bool value)
{
    blockPsiPose(value, defaultPsiBlockMs);
}

void VavodiWorkerThread::onActiveUserTimerTimeout()
{
    Q_D(VavodiWorkerThread);
    const int lost = d->currentActiveUser.fetchAndStoreOrdered(-1);
    if (lost != -1)
        emit userLost(lost);
}

bool VavodiWorkerThread::psiPoseBlocked() const
{
    Q_D(const VavodiWorkerThread);
    using State = huxSkeletonInteractionState;
    const bool resting = State::inDefaultState() || State::inIntermediateState()
        || (State::inDefaultLeftState() && State::inIntermediateRightState())
        || (State::inDefaultRightState() && State::inIntermediateLeftState());
    if (!resting)
        return true;
    if (!d->lastSkeleton.isNull()) {
        const float head = d->lastSkeleton.head().vec().y();
        if (head > d->lastSkeleton.leftHand().vec().y()
            || head > d->lastSkeleton.rightHand().vec().y())
            return true;
    }
    return d->psiPoseTimer.isActive();
}

QSkeletonData VavodiWorkerThread::selectSkeletonFromList(const QList<QSkeletonData> &users)
{
    Q_D(VavodiWorkerThread);
    QSkeletonData result;
    if (!users.isEmpty()) {
        result = huxSkeletonInteractionState::interactive() ? d->selectInteractingUser(users)
                                                            : d->selectRaisingUser(users);
    }
    d->lastSkeleton = result;
    return result;
}
