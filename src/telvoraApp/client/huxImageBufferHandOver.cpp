#include "huxImageBufferHandOver.h"

#include "huxSharedImageBuffer.h"

#include <QMutexLocker>

huxImageBufferHandOver::huxImageBufferHandOver(huxSharedImageBuffer *record)
    : m_record(record)
{ }

unsigned char *huxImageBufferHandOver::prepare(const QSize &size)
{
    m_preparedSize = size;
    const qsizetype bytes = qsizetype(qMax(0, size.width())) * qMax(0, size.height()) * 4;
    // After a swap the buffer is the record's former one, which only this
    // object holds now: written in place, never copied first.
    if (m_prepared.size() != bytes)
        m_prepared.resize(bytes);
    return reinterpret_cast<unsigned char *>(m_prepared.data());
}

bool huxImageBufferHandOver::recordHoldsPrepared(const QSize &windowSize) const
{
    // Caller holds the record's mutex. The same buffer as handed over means
    // the same bytes: writing into it would have made a copy.
    return m_record->pixels.constData() == m_handedOver.constData()
        && m_record->imageSize == m_handedOverSize && m_record->windowSize == m_handedOverWindowSize
        && m_handedOverSize == m_preparedSize && m_handedOverWindowSize == windowSize;
}

bool huxImageBufferHandOver::handOver(const QSize &windowSize, quint32 frameId)
{
    // compared outside the mutex: both buffers are only read from here on
    const bool samePixels = !m_handedOver.isNull() && m_prepared == m_handedOver;
    const QMutexLocker locker(&m_record->mutex);
    if (samePixels && recordHoldsPrepared(windowSize))
        return false;
    m_record->pixels.swap(m_prepared);
    m_record->imageSize = m_preparedSize;
    m_record->windowSize = windowSize;
    m_record->frameId = frameId;
    ++m_record->pictureNumber;
    m_handedOver = m_record->pixels;
    m_handedOverSize = m_preparedSize;
    m_handedOverWindowSize = windowSize;
    return true;
}
