#include "recordingTestEncoder.h"

#include "huxAbstractVideoEncoderFactory.h"

#include <QAtomicInt>
#include <QMutexLocker>

namespace {

QMutex registryMutex;
QList<std::shared_ptr<EncoderRecord>> registry;
QAtomicInt pendingFailures;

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
    return true;
}

int RecordingTestEncoder::update()
{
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
    const int bytes = qMax(1, m_bandwidth * 125 / qMax(1, m_frameRate));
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
