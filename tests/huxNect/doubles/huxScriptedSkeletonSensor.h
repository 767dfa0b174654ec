#pragma once

#include "QSkeletonData.h"
#include "QSkeletonDataAbstractProcess.h"
#include "VavodiAbstractController.h"
#include "VavodiWorkerThread.h"

#include <QAtomicInt>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QSemaphore>

/*!
 * Stands for a sensor plug-in's worker: plays a script of frames (each the
 * list of tracked users of one sensor frame), selects one skeleton per frame
 * and posts it to the skeleton data controller, as a real worker does after
 * reading its sensor.
 *
 * Ungated, it plays as fast as its thread's loop turns; gated, each frame
 * waits for releaseFrames() like a read waits for the sensor's next frame.
 * At the end of the script it pauses itself (start() plays on). Counters
 * tell what happened to every frame.
 */
class ScriptedWorker : public VavodiWorkerThread
{
    Q_OBJECT
public:
    ScriptedWorker();

    // any thread
    void appendFrames(const QList<QList<QSkeletonData>> &frames);
    // every record of a pose library file, each as a frame of one user;
    // false when the file cannot be read
    bool appendPoseLibrary(const QString &path);
    void setGated(bool gated);
    void releaseFrames(int count);
    // Every frame's read takes this long (a slow sensor); 0 for none. The
    // probe, owned by the caller and outliving the worker, hears of each
    // read's start and end.
    struct ReadProbe
    {
        QSemaphore started;
        QAtomicInt completed;
    };
    void setSlowReads(int milliseconds, ReadProbe *probe);

    int playedFrames() const { return m_played.loadAcquire(); }
    int postedFrames() const { return m_posted.loadAcquire(); }
    int droppedFrames() const { return m_dropped.loadAcquire(); }
    // blocks the caller until the script has been played out
    bool waitForScriptEnd(int timeoutMs);

    // the selection, callable without a thread (the worker's own thread otherwise)
    QSkeletonData select(const QList<QSkeletonData> &users)
    {
        return selectSkeletonFromList(users);
    }
    void initializeNow() { initialize(); }
    void expireActiveUser() { onActiveUserTimerTimeout(); }
    void blockPsi(bool value, int durationMs) { blockPsiPose(value, durationMs); }
    // read by the test's thread while the worker's thread initialises
    int initializeCount() const { return m_initializeCount.loadAcquire(); }

protected slots:
    void initialize() override;
    void processNextFrame() override;

private:
    QMutex m_mutex;
    QList<QList<QSkeletonData>> m_script;
    bool m_gated = false;
    int m_readDurationMs = 0;
    QSemaphore m_gate;
    QSemaphore m_scriptEnd;
    QAtomicInt m_played;
    QAtomicInt m_posted;
    QAtomicInt m_dropped;
    ReadProbe *m_probe = nullptr;
    QAtomicInt m_initializeCount;
};

/*!
 * Stands for a sensor plug-in's controller, registered with the controller
 * factory as "scriptedSensor". initialize() makes its ScriptedWorker, which
 * is deleted when the worker's thread ends (or with the controller when the
 * thread never ran).
 */
class ScriptedController : public VavodiAbstractController
{
    Q_OBJECT
public:
    static const char *const typeName; // "scriptedSensor"
    // registers "scriptedSensor" (once per factory instance)
    static bool registerType();

    ScriptedController();
    ~ScriptedController() override;

    QString identifier() const override { return QString::fromLatin1(typeName); }
    ScriptedWorker *worker() const { return m_worker; }
    // initialize() fails, as when no sensor is connected
    void setSensorMissing(bool missing) { m_sensorMissing = missing; }
    // hands a new worker over, as a plug-in that restarts its sensor does
    ScriptedWorker *replaceWorker();

public slots:
    void initialize() override;
    void uninitialize() override { m_initialized = false; }
    bool isInitialized() const override { return m_initialized; }

private:
    void adopt(ScriptedWorker *worker);

    QPointer<ScriptedWorker> m_worker;
    // the current worker's thread, owned by the base
    QPointer<QThread> m_workerThread;
    QList<QPointer<ScriptedWorker>> m_retired;
    bool m_initialized = false;
    bool m_sensorMissing = false;
};

/*!
 * Stands for the outside hand-recognition processes
 * "cvProcessHandRecognizer_Left" and "cvProcessHandRecognizer_Right": the
 * hand state of its side is set to what the test scripted (from any
 * thread); HandElse leaves the frame's own state. Counts its runs.
 */
class ScriptedHandRecognizer : public QSkeletonDataAbstractProcess
{
    Q_OBJECT
public:
    explicit ScriptedHandRecognizer(QSkeletonData::QSkeletonSide side);

    // registers both identifiers with the process factory (once)
    static void registerProcesses();
    static void setHandState(QSkeletonData::QSkeletonSide side, QSkeletonData::HandState state);
    static void setFailing(bool failing);
    static int runs(QSkeletonData::QSkeletonSide side);
    static void reset();

    QString identifier() const override;

protected:
    void onInputSet(const QSkeletonData &, int) override { }
    int generateData() override;

private:
    QSkeletonData::QSkeletonSide m_side;
};
