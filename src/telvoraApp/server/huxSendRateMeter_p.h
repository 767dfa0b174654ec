#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraApp API. It may change without notice.
//

#include <QtGlobal>

/*!
 * How fast a connection's data leaves its socket.
 *
 * The socket is told bytes (packetWritten()) and keeps what the network has
 * not taken yet (its bytesToWrite()); account() turns the change of both
 * since the last call into bytes sent. measure() gives the rate since the
 * last measurement in kbit/s; the estimate smooths those rates for the
 * bandwidth control. Times are milliseconds of one monotonic clock.
 */
class huxSendRateMeter
{
public:
    //! Starts a measurement period at nowMs.
    void restart(qint64 nowMs);
    //! A packet of that many bytes was handed to the socket.
    void packetWritten(qint64 bytes) { m_bytesWrittenSinceCheck += bytes; }
    //! The socket now holds bytesToWrite unsent bytes.
    void account(qint64 bytesToWrite);
    //! kbit/s sent since the period started; starts the next period at nowMs.
    float measure(qint64 nowMs);
    //! Folds the last measured rate into the smoothed estimate and returns it, kbit/s.
    float updateEstimate();

    float sendRate() const { return m_sendRate; }
    float estimate() const { return m_estimate; }

private:
    qint64 m_periodStartMs = 0;
    qint64 m_bytesSent = 0;
    qint64 m_bytesWrittenSinceCheck = 0;
    qint64 m_lastBytesToWrite = 0;
    float m_sendRate = 0;
    float m_estimate = 0;
};
