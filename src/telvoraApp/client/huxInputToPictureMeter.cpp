#include "huxInputToPictureMeter.h"

#include <algorithm>

qint64 huxInputToPictureMeter::burstMs() const
{
    return qMax(StillMs, qint64(2 * medianMs()));
}

void huxInputToPictureMeter::inputSent(qint64 nowMs)
{
    if (m_pendingInputMs >= 0) {
        const qint64 waited = nowMs - m_pendingInputMs;
        // the first input of a burst waits for its picture
        if (waited <= burstMs() || (m_answerArrived && waited <= AnswerMs))
            return;
    }
    const bool still = m_lastPictureMs < 0 || nowMs - m_lastPictureMs >= StillMs;
    m_pendingInputMs = still ? nowMs : -1;
    m_answerArrived = false;
}

void huxInputToPictureMeter::pictureArrived(qint64 nowMs)
{
    if (m_pendingInputMs >= 0 && !m_answerArrived) {
        if (nowMs - m_pendingInputMs <= AnswerMs)
            m_answerArrived = true;
        else
            m_pendingInputMs = -1; // unanswered: the picture is somebody else's
    }
    m_lastPictureMs = nowMs;
}

qint64 huxInputToPictureMeter::pictureShown(qint64 nowMs)
{
    if (m_pendingInputMs < 0 || !m_answerArrived)
        return -1;
    const qint64 sample = nowMs - m_pendingInputMs;
    m_samples.append(sample);
    if (m_samples.size() > Samples)
        m_samples.removeFirst();
    m_pendingInputMs = -1;
    m_answerArrived = false;
    return sample;
}

double huxInputToPictureMeter::medianMs() const
{
    if (m_samples.isEmpty())
        return 0;
    QList<qint64> sorted = m_samples;
    std::sort(sorted.begin(), sorted.end());
    const int middle = sorted.size() / 2;
    if (sorted.size() % 2 == 1)
        return double(sorted.at(middle));
    return (double(sorted.at(middle - 1)) + double(sorted.at(middle))) / 2.0;
}
