#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the public API. It may change without notice.
//

#include "telvoraApp_export.h"

#include "huxAbstractVideoDecoder.h"
#include "huxVideoDecoderWorker.h"

#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QUuid>

class huxTlsPeerCheck;
class QObject;
class QThread;
struct huxSharedClientTexture;
class huxSharedFramePacket;
struct huxSharedImageBuffer;
class huxTvrInputSender;
class huxVideoReceiverWorker;

/*!
 * What every set of workers is given before its threads start. The
 * controller keeps it, so that the workers of a later attempt get the same.
 */
struct huxClientWorkerSettings
{
    int maxFrameRate = 30;
    bool isFixedFrameRate = false;
    int initialBandwidth = 6000; // kbit/s
    bool isFixedBandwidth = false;
    int decoderType = huxVideoDecoderWorker::IntelDecoder;
    int accelerationType = huxAbstractVideoDecoder::AutomaticAcceleration;
    huxSharedClientTexture *sharedTexture = nullptr;
    QSharedPointer<huxSharedImageBuffer> sharedImageBuffer;
};

/*!
 * The client's three workers (input sender, video receiver, decoder), each
 * in its own thread, and the frame queue between the receiver and the
 * decoder.
 *
 * Lives in the GUI thread. create() makes new workers and wires them to each
 * other; whoever uses the set connects their signals to itself. A worker
 * whose thread ran is deleted when its thread finishes; one whose thread
 * never ran is deleted by stop().
 *
 * A worker stuck in a call that does not return (a hung decoder) is given
 * up rather than waited for: its thread is left to end whenever it can and
 * takes the worker with it. Such a worker still reads the frame queue and
 * writes the picture buffer, so each worker holds a share of both until it
 * is deleted: the last worker to go frees them, not the set.
 */
class TELVORAAPP_EXPORT huxClientWorkerSet
{
public:
    //! How long stop() waits for each thread when the set goes or a new attempt replaces it.
    static constexpr int StopWaitMs = 1000;

    huxClientWorkerSet();
    //! stop(StopWaitMs): never holds the caller up for long.
    ~huxClientWorkerSet();

    /*!
     * New workers, configured from settings, on a new frame queue (frames
     * of an earlier connection mean nothing to a new decoder). The workers
     * of an earlier create() must have been stopped.
     */
    void create(const huxClientWorkerSettings &settings, const QUuid &clientUid,
                const QString &serverHost, int serverPort);
    //! True until start(): the workers' plain setters may be called only before their threads run.
    bool isIdle() const { return !m_started; }
    void start(int streamVersion, const QByteArray &admissionSecret,
               const huxTlsPeerCheck &peerCheck);
    //! Hands the picture buffer to the idle decoder worker, which keeps a share of it.
    void setSharedImageBuffer(const QSharedPointer<huxSharedImageBuffer> &buffer);

    //! Nothing of the current workers reaches receiver any more.
    void disconnectFrom(QObject *receiver);
    //! Interrupts the connect loops and ends the threads' event loops.
    void requestStop();
    // Waits for the decoder, video and input threads in that order, each
    // for at most msecsPerThread. With logging, a thread still running
    // after its time is named.
    void waitForThreads(int msecsPerThread, bool logUnfinished);
    /*!
     * requestStop(), then waits at most msecsPerThread for each thread. A
     * thread still running then is named in a critical message and given
     * up (see the class); a new thread object takes its place. Workers
     * whose thread never ran are deleted.
     */
    void stop(int msecsPerThread);

    huxTvrInputSender *inputSender() const { return m_inputSender; }
    huxVideoReceiverWorker *receiver() const { return m_receiver; }
    huxVideoDecoderWorker *decoderWorker() const { return m_decoderWorker; }
    QSharedPointer<huxSharedFramePacket> frameQueue() const { return m_frameQueue; }

private:
    Q_DISABLE_COPY(huxClientWorkerSet)

    void giveUpStuckThreads(int msecsPerThread);
    void deleteIdleWorkers();

    QThread *m_decoderThread = nullptr;
    QThread *m_videoThread = nullptr;
    QThread *m_inputThread = nullptr;
    QPointer<huxTvrInputSender> m_inputSender;
    QPointer<huxVideoReceiverWorker> m_receiver;
    QPointer<huxVideoDecoderWorker> m_decoderWorker;
    QSharedPointer<huxSharedFramePacket> m_frameQueue;
    bool m_started = false;
};
