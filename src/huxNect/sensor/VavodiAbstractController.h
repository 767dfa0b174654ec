#pragma once

#include "huxAbstractObject.h"
#include "huxNect_export.h"

#include <QScopedPointer>
#include <QString>

class VavodiWorkerThread;
class VavodiAbstractControllerPrivate;

/*!
 * Base of the skeleton-sensor controllers that sensor plug-ins provide.
 *
 * The controller owns the thread of its worker (the plug-in's
 * VavodiWorkerThread, handed over with setWorker()), starts and stops it and
 * relays the worker's user signals. A host runs, in this order:
 * initialize(), startThread() (the worker initializes in its thread),
 * start() (frames flow); stop() pauses the frames, stopThread() ends the
 * thread's event loop.
 *
 * The controller lives in the thread that made it (normally the GUI thread);
 * the worker lives in the controller's thread, so the relayed signals and
 * started()/stoped() cross threads as queued calls. The worker is not owned:
 * the concrete controller that made it keeps it.
 */
class HUXNECT_EXPORT VavodiAbstractController : public huxAbstractObject
{
    Q_OBJECT
public:
    ~VavodiAbstractController() override;

    virtual void setRecordingFilename(QString fileName);
    QString recordingFilename() const;
    virtual void setCalibrationFilename(const QString &fileName);
    QString calibrationFilename() const;

    // the worker, null before setWorker()
    VavodiWorkerThread *workerThread() const;

public slots:
    virtual void initialize() = 0;
    virtual void uninitialize() = 0;
    // starts the worker's thread (the worker then initializes in it); only
    // warns without a worker or after a failed initialize()
    virtual void startThread();
    // stop(), then asks the thread's event loop to quit; does not wait
    virtual void stopThread();
    // emits started(): the worker's frames flow
    virtual void start();
    // emits stoped(): the worker's frames pause
    virtual void stop();
    // the worker's thread exists and runs
    virtual bool isRunning() const;
    virtual bool isInitialized() const = 0;

signals:
    void activeUserChanged(int userId);
    void userExited(int userId);
    void userLost(int userId);
    void userCalibrationStart(int userId);
    void started();
    void stoped();

protected:
    VavodiAbstractController();

    // Moves the worker to a new thread owned by the controller and connects
    // it. A running thread of an earlier worker is stopped and ended first.
    void setWorker(VavodiWorkerThread *worker);

private:
    Q_DISABLE_COPY(VavodiAbstractController)
    Q_DECLARE_PRIVATE(VavodiAbstractController)
    QScopedPointer<VavodiAbstractControllerPrivate> d_ptr;
};
