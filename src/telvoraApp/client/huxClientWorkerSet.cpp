#include "huxClientWorkerSet.h"

#include "huxTlsPeerCheck.h"

#include "huxSharedFramePacket.h"
#include "huxSharedImageBuffer.h"
#include "huxTvrInputSender.h"
#include "huxVideoReceiverWorker.h"
#include "telvoraAppLogging.h"

#include <QThread>

namespace {

// The worker keeps its share of what it reads and writes through plain
// pointers until it is deleted, whichever thread that happens in.
template<typename T> void shareWith(QObject *worker, const QSharedPointer<T> &shared)
{
    if (shared)
        QObject::connect(worker, &QObject::destroyed, [shared] {});
}

QThread *newThread(const QString &name)
{
    auto *thread = new QThread;
    thread->setObjectName(name);
    return thread;
}

} // namespace

huxClientWorkerSet::huxClientWorkerSet()
    : m_decoderThread(newThread(QStringLiteral("telvoraDecoder")))
    , m_videoThread(newThread(QStringLiteral("telvoraVideo")))
    , m_inputThread(newThread(QStringLiteral("telvoraInput")))
{ }

huxClientWorkerSet::~huxClientWorkerSet()
{
    // a thread still running after this has been given up and deletes itself
    stop(StopWaitMs);
    delete m_decoderThread;
    delete m_videoThread;
    delete m_inputThread;
}

void huxClientWorkerSet::create(const huxClientWorkerSettings &settings, const QUuid &clientUid,
                                const QString &serverHost, int serverPort)
{
    m_started = false;
    m_frameQueue = QSharedPointer<huxSharedFramePacket>::create();

    m_inputSender = new huxTvrInputSender;
    m_inputSender->setClientUid(clientUid);
    m_inputSender->setServer(serverHost, serverPort);
    m_inputSender->moveToThread(m_inputThread);

    m_receiver = new huxVideoReceiverWorker;
    m_receiver->setSharedFramePacket(m_frameQueue.data());
    shareWith(m_receiver.data(), m_frameQueue);
    m_receiver->setClientUid(clientUid);
    m_receiver->setServer(serverHost, serverPort);
    m_receiver->setMaxFrameRate(settings.maxFrameRate);
    m_receiver->setIsFixedFrameRate(settings.isFixedFrameRate);
    m_receiver->setInitialBandwidth(settings.initialBandwidth);
    m_receiver->setIsFixedBandwidth(settings.isFixedBandwidth);
    m_receiver->moveToThread(m_videoThread);

    m_decoderWorker = new huxVideoDecoderWorker;
    m_decoderWorker->setSharedFramePacket(m_frameQueue.data());
    shareWith(m_decoderWorker.data(), m_frameQueue);
    m_decoderWorker->setDecoderType(settings.decoderType);
    m_decoderWorker->setAccelerationType(settings.accelerationType);
    if (settings.sharedTexture)
        m_decoderWorker->setSharedTexture(settings.sharedTexture);
    if (settings.sharedImageBuffer)
        setSharedImageBuffer(settings.sharedImageBuffer);
    m_decoderWorker->moveToThread(m_decoderThread);

    QObject::connect(m_inputThread, &QThread::started, m_inputSender,
                     &huxTvrInputSender::initialize);
    QObject::connect(m_inputThread, &QThread::finished, m_inputSender, &QObject::deleteLater);
    QObject::connect(m_videoThread, &QThread::started, m_receiver,
                     &huxVideoReceiverWorker::initialize);
    QObject::connect(m_videoThread, &QThread::finished, m_receiver, &QObject::deleteLater);
    QObject::connect(m_decoderThread, &QThread::started, m_decoderWorker,
                     &huxVideoDecoderWorker::initialize);
    QObject::connect(m_decoderThread, &QThread::finished, m_decoderWorker, &QObject::deleteLater);

    QObject::connect(m_decoderWorker, &huxVideoDecoderWorker::updateAverageFrameTime, m_inputSender,
                     &huxTvrInputSender::setDecoderFrameTime);
    QObject::connect(m_receiver, &huxVideoReceiverWorker::packetReady, m_decoderWorker,
                     &huxVideoDecoderWorker::processPacket);
    QObject::connect(m_receiver, &huxVideoReceiverWorker::pingPacketReceivedByClient, m_inputSender,
                     &huxTvrInputSender::onPingPacketReceivedByClient);
    QObject::connect(m_receiver, &huxVideoReceiverWorker::decodeBufferOverflow, m_inputSender,
                     &huxTvrInputSender::sendKeyFrameRequest);
}

void huxClientWorkerSet::start(int streamVersion, const QByteArray &admissionSecret,
                               const huxTlsPeerCheck &peerCheck)
{
    m_inputSender->setTlsPeerCheck(peerCheck);
    m_receiver->setTlsPeerCheck(peerCheck);
    m_inputSender->setSocketStreamVersion(streamVersion);
    m_receiver->setSocketStreamVersion(streamVersion);
    m_inputSender->setAdmissionSecret(admissionSecret);
    m_receiver->setAdmissionSecret(admissionSecret);
    m_started = true;
    m_inputThread->start();
    m_videoThread->start();
    m_decoderThread->start();
}

void huxClientWorkerSet::setSharedImageBuffer(const QSharedPointer<huxSharedImageBuffer> &buffer)
{
    m_decoderWorker->setSharedImageBuffer(buffer.data());
    shareWith(m_decoderWorker.data(), buffer);
}

void huxClientWorkerSet::disconnectFrom(QObject *receiver)
{
    for (QObject *worker :
         { static_cast<QObject *>(m_inputSender), static_cast<QObject *>(m_receiver),
           static_cast<QObject *>(m_decoderWorker) }) {
        if (worker)
            QObject::disconnect(worker, nullptr, receiver, nullptr);
    }
}

void huxClientWorkerSet::requestStop()
{
    for (QThread *thread : { m_decoderThread, m_videoThread, m_inputThread }) {
        thread->requestInterruption();
        thread->quit();
    }
}

void huxClientWorkerSet::waitForThreads(int msecsPerThread, bool logUnfinished)
{
    const struct
    {
        QThread *thread;
        const char *unfinished;
    } threads[] = {
        { m_decoderThread, "Decoder thread did not close" },
        { m_videoThread, "Video thread did not close" },
        { m_inputThread, "Input thread did not close" },
    };
    for (const auto &entry : threads) {
        if (!entry.thread->wait(msecsPerThread) && logUnfinished)
            qCDebug(lcTelvoraApp) << entry.unfinished;
    }
}

void huxClientWorkerSet::stop(int msecsPerThread)
{
    requestStop();
    waitForThreads(msecsPerThread, false);
    giveUpStuckThreads(msecsPerThread);
    deleteIdleWorkers();
}

void huxClientWorkerSet::giveUpStuckThreads(int msecsPerThread)
{
    const auto giveUp = [msecsPerThread](QThread *&thread, auto &worker, const char *workerName) {
        if (!thread->isRunning())
            return;
        qCCritical(lcTelvoraApp).noquote()
            << QStringLiteral("The %1 is stuck: its thread %2 did not end within %3 ms. It is "
                              "left running so that the client does not hang.")
                   .arg(QLatin1String(workerName), thread->objectName())
                   .arg(msecsPerThread);
        QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread = newThread(thread->objectName());
        // deleted with its thread, if that ever ends; never from here
        worker = nullptr;
    };
    giveUp(m_decoderThread, m_decoderWorker, "decoder worker");
    giveUp(m_videoThread, m_receiver, "video receiver worker");
    giveUp(m_inputThread, m_inputSender, "input sender worker");
}

void huxClientWorkerSet::deleteIdleWorkers()
{
    // A worker whose thread ran was deleted when the thread finished.
    delete m_inputSender.data();
    delete m_receiver.data();
    delete m_decoderWorker.data();
}
