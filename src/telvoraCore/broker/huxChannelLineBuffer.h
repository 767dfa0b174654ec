#pragma once

#include "telvoraCore_export.h"

#include <QByteArray>
#include <QList>

/*!
 * Cuts what a channel delivers, in whatever pieces, into lines of at most
 * maxLineBytes bytes, "\n" included, and holds no more than that: a longer
 * line is dropped whole (counted in droppedLines()), up to and including its
 * "\n", as soon as it has grown past the limit.
 */
class TELVORACORE_EXPORT huxChannelLineBuffer
{
public:
    explicit huxChannelLineBuffer(int maxLineBytes);

    //! Takes the bytes; the lines they complete, in order, without their "\n".
    QList<QByteArray> append(const QByteArray &bytes);
    //! Lines dropped for their length so far.
    int droppedLines() const { return m_droppedLines; }
    //! Bytes of an unfinished line (or of a dropped one not yet ended) are held.
    bool isInsideLine() const { return !m_pending.isEmpty() || m_dropping; }

private:
    const int m_maxLineBytes;
    QByteArray m_pending;
    bool m_dropping = false;
    int m_droppedLines = 0;
};
