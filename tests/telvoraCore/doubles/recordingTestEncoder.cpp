#include "recordingTestEncoder.h"

#include "huxAbstractVideoEncoderFactory.h"

#include <QAtomicInt>
#include <QMutexLocker>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QThread>

#include <chrono>

namespace {

QMutex registryMutex;
QList<std::shared_ptr<EncoderRecord>> registry;
QAtomicInt pendingFailures;
QAtomicInt picturesStill;
QAtomicInt slowGrabMs;
QAtomicInt bandwidthFactor(1);

qint64 steadyMicroseconds()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

huxAbstractVideoEncoder *createRecordingEncoder()
{
    return new RecordingTestEncoder;
}

} // namespace

const QString RecordingTestEncoder::typeName = QStringLiteral("recordingTestEncoder");

bool RecordingTestEncoder::registerType()
{
    auto *factory = huxAbstractVideoEncoderFactory::instance();
    return factory->creators().contains(typeName)
        || factory->registerEncoderType(typeName, &createRecordingEncoder);
}

QList<std::shared_ptr<EncoderRecord>> RecordingTestEncoder::records()
{
    QMutexLocker lock(&registryMutex);
    return registry;
}

void RecordingTestEncoder::resetRecords()
{
    QMutexLocker lock(&registryMutex);
    registry.clear();
    pendingFailures.storeRelaxed(0);
    picturesStill.storeRelaxed(0);
    slowGrabMs.storeRelaxed(0);
    bandwidthFactor.storeRelaxed(1);
}

void RecordingTestEncoder::keepPicturesStill()
{
    picturesStill.storeRelaxed(1);
}

void RecordingTestEncoder::slowGrabs(int milliseconds)
{
    slowGrabMs.storeRelaxed(milliseconds);
}

void RecordingTestEncoder::overshootBandwidth(int factor)
{
    bandwidthFactor.storeRelaxed(factor);
}

void RecordingTestEncoder::failNextUpdates(int count)
{
    pendingFailures.storeRelaxed(count);
}

RecordingTestEncoder::RecordingTestEncoder()
    : m_record(std::make_shared<EncoderRecord>())
{
    QMutexLocker lock(&registryMutex);
    registry.append(m_record);
}

bool RecordingTestEncoder::initialize(const QSize &size, int frameRate, int bandwidth)
{
    m_size = size;
    m_frameRate = frameRate;
    m_bandwidth = bandwidth;
    QMutexLocker lock(&m_record->mutex);
    m_record->owner = parent();
    m_record->startSize = size;
    m_record->startFrameRate = frameRate;
    m_record->startBandwidth = bandwidth;
    return true;
}

bool RecordingTestEncoder::grabInput()
{
    const qint64 start = steadyMicroseconds();
    if (const int slowMs = slowGrabMs.loadRelaxed())
        QThread::msleep(ulong(slowMs)); // a slow copy, not a wait for anything
    const bool grabbed = markGrabbedPicture();
    QMutexLocker lock(&m_record->mutex);
    m_record->grabSpans.append({ start, steadyMicroseconds() });
    return grabbed;
}

void RecordingTestEncoder::setInput(const QSize &size, unsigned int texture)
{
    huxAbstractVideoEncoder::setInput(size, texture);
    m_texture = texture;
}

bool RecordingTestEncoder::markGrabbedPicture()
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    if (!picturesStill.loadRelaxed() && context && m_texture) {
        // The grab's number in the texture's first texel (the window's
        // lower-left pixel), one byte per colour channel, before the base
        // reads it: the grab holds the texture's lock.
        const quint32 number = ++m_grabCount;
        const quint32 texel = 0xFF000000u | (number & 0xFFFFFFu);
        QOpenGLFunctions *functions = context->functions();
        functions->glBindTexture(GL_TEXTURE_2D, m_texture);
        functions->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_BGRA,
                                   GL_UNSIGNED_INT_8_8_8_8_REV, &texel);
        functions->glBindTexture(GL_TEXTURE_2D, 0);
    }
    return huxAbstractVideoEncoder::grabInput();
}

int RecordingTestEncoder::update()
{
    {
        QMutexLocker lock(&m_record->mutex);
        m_record->encodeStarts.append(steadyMicroseconds());
    }
    for (int left = pendingFailures.loadRelaxed(); left > 0; left = pendingFailures.loadRelaxed()) {
        if (pendingFailures.testAndSetRelaxed(left, left - 1))
            return 1;
    }
    m_frameNumber = m_nextFrameNumber++;
    m_isIntra = m_frameNumber % IntraPeriod == 0 || m_intraRequested;
    if (m_intraRequested) {
        QMutexLocker lock(&m_record->mutex);
        m_record->forcedFrames.append(m_frameNumber);
    }
    m_intraRequested = false;
    // kbit/s are 125 bytes/s
    const int bytes =
        qMax(1, bandwidthFactor.loadRelaxed() * m_bandwidth * 125 / qMax(1, m_frameRate));
    m_output = QByteArray(bytes, char(m_frameNumber));
    return 0;
}

void RecordingTestEncoder::updateFrameRate(int frameRate)
{
    m_frameRate = frameRate;
    QMutexLocker lock(&m_record->mutex);
    m_record->frameRateUpdates.append(frameRate);
}

void RecordingTestEncoder::updateBandwidth(int bandwidth)
{
    m_bandwidth = bandwidth;
    QMutexLocker lock(&m_record->mutex);
    m_record->bandwidthUpdates.append(bandwidth);
}

void RecordingTestEncoder::forceIntraFrame(int bandwidth)
{
    m_intraRequested = true;
    QMutexLocker lock(&m_record->mutex);
    m_record->forcedIntraBandwidths.append(bandwidth);
}
