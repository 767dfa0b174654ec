#include "huxChannelLineBuffer.h"

huxChannelLineBuffer::huxChannelLineBuffer(int maxLineBytes)
    : m_maxLineBytes(maxLineBytes)
{ }

QList<QByteArray> huxChannelLineBuffer::append(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    int from = 0;
    while (from < bytes.size()) {
        const int end = bytes.indexOf('\n', from);
        const int pieceEnd = end < 0 ? bytes.size() : end;
        if (!m_dropping) {
            m_pending.append(bytes.constData() + from, pieceEnd - from);
            // the line's "\n" counts: a line of maxLineBytes - 1 bytes is the longest
            if (m_pending.size() >= m_maxLineBytes) {
                m_pending.clear();
                m_dropping = true;
                ++m_droppedLines;
            }
        }
        if (end < 0)
            break;
        if (!m_dropping)
            lines.append(m_pending);
        m_pending.clear();
        m_dropping = false;
        from = end + 1;
    }
    return lines;
}
