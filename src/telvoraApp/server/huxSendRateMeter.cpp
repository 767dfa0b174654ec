#include "huxSendRateMeter_p.h"

namespace {
constexpr float EstimateWeightOfNewRate = 0.1f;
} // namespace

void huxSendRateMeter::restart(qint64 nowMs)
{
    m_periodStartMs = nowMs;
    m_bytesSent = 0;
}

void huxSendRateMeter::account(qint64 bytesToWrite)
{
    m_bytesSent += m_lastBytesToWrite + m_bytesWrittenSinceCheck - bytesToWrite;
    m_lastBytesToWrite = bytesToWrite;
    m_bytesWrittenSinceCheck = 0;
}

float huxSendRateMeter::measure(qint64 nowMs)
{
    // bits per millisecond are kbit/s; a period shorter than the clock's
    // resolution counts as one millisecond
    const qint64 elapsedMs = qMax<qint64>(1, nowMs - m_periodStartMs);
    m_sendRate = float(m_bytesSent) * 8.0f / float(elapsedMs);
    restart(nowMs);
    return m_sendRate;
}

float huxSendRateMeter::updateEstimate()
{
    if (m_estimate == 0)
        m_estimate = m_sendRate;
    else
        m_estimate =
            EstimateWeightOfNewRate * m_sendRate + (1.0f - EstimateWeightOfNewRate) * m_estimate;
    return m_estimate;
}
