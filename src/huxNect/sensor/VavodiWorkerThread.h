#pragma once

#include "QSkeletonData.h"
#include "huxNect_export.h"

#include <QList>
#include <QObject>
#include <QScopedPointer>

class VavodiWorkerThreadPrivate;

/*!
 * Base of the sensor workers that sensor plug-ins provide. A worker runs in
 * its controller's thread (VavodiAbstractController::setWorker()); while
 * started, processNextFrame() is called whenever that thread's event loop is
 * idle. A concrete worker reads the sensor's next frame there, builds one
 * QSkeletonData per tracked user, picks one with selectSkeletonFromList()
 * and posts it as a QSkeletonDataEvent to the skeleton data controller.
 *
 * The selection follows the skeleton data controller's interactive mode:
 * while nobody interacts, the user who raises an arm (the nearest when
 * several do) is chosen and held as pending; once interaction runs, the
 * active user is followed by id and reported lost (userLost()) after 500 ms
 * without a frame that holds them. The chosen skeleton also goes through the
 * outside hand-recognition processes "cvProcessHandRecognizer_Left" and
 * "cvProcessHandRecognizer_Right" when they exist.
 *
 * Create a worker without a parent: it is moved to another thread.
 */
class HUXNECT_EXPORT VavodiWorkerThread : public QObject
{
    Q_OBJECT
public:
    explicit VavodiWorkerThread(QObject *parent = nullptr);
    ~VavodiWorkerThread() override;

    // any thread; the skeleton data controller switches them
    void enableLeftHandRecognition(bool value);
    void enableRightHandRecognition(bool value);
    // any thread: the followed user's id, or -1
    int currentActiveUser() const;
    // Worker thread: the psi pose (both hands above the head) is to be
    // ignored: outside the controller's rest and intermediate states, while
    // the last chosen skeleton holds its head above a hand, or while
    // blockPsiPose() runs.
    bool psiPoseBlocked() const;

signals:
    void userExited(int id);
    void userLost(int id);
    void userCalibrationStart(int id);

public slots:
    // start or pause the frames
    void start();
    void stop();

protected slots:
    // runs once, in the worker's thread (later calls do nothing): makes the
    // arm rest-pose recognizers and the hand-recognition processes
    virtual void initialize();
    virtual void processNextFrame() = 0;
    void blockPsiPose(bool value, int durationMilliSec);
    void blockPsiPose(bool value);
    void onActiveUserTimerTimeout();

protected:
    // the one skeleton to pass on for this frame; null for nobody
    QSkeletonData selectSkeletonFromList(const QList<QSkeletonData> &users);
    bool isInitialized() const;

private:
    // connects the thread's start to initialize()
    friend class VavodiAbstractController;
    Q_DISABLE_COPY(VavodiWorkerThread)
    Q_DECLARE_PRIVATE(VavodiWorkerThread)
    QScopedPointer<VavodiWorkerThreadPrivate> d_ptr;
};
