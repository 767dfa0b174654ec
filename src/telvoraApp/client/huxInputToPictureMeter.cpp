#include "huxInputToPictureMeter.h"

#include <algorithm>

void huxInputToPictureMeter::inputSent(qint64 nowMs)
{
    if (m_pendingInputMs >= 0 && nowMs - m_pendingInputMs <= AnswerMs)
        return; // the first input of a burst waits for its picture
    const bool still = m_lastPictureMs < 0 || nowMs - m_lastPictureMs >= StillMs;
    m_pendingInputMs = still ? nowMs : -1;
}

void huxInputToPictureMeter::pictureArrived(qint64 nowMs)
{
    if (m_pendingInputMs >= 0 && nowMs - m_pendingInputMs <= AnswerMs) {
        m_samples.append(nowMs - m_pendingInputMs);
        if (m_samples.size() > Samples)
            m_samples.removeFirst();
    }
    m_pendingInputMs = -1;
    m_lastPictureMs = nowMs;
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
