#pragma once

#include "huxAbstractVideoEncoder.h"

#include <QList>
#include <QMutex>
#include <QPair>
#include <QPointer>

#include <memory>

// What one recording test encoder was asked to do. Written in the video
// worker's thread, read by the test: take the mutex for either.
struct EncoderRecord
{
    mutable QMutex mutex;
    QObject *owner = nullptr; // the video worker, known from initialize() on
    QSize startSize;
    int startFrameRate = 0; // given to initialize()
    int startBandwidth = 0;
    QList<int> bandwidthUpdates;
    QList<int> frameRateUpdates;
    QList<int> forcedIntraBandwidths;
    QList<quint32> forcedFrames; // numbers of the frames made intra on request
    // start and end of every grab, in microseconds of the steady clock
    QList<QPair<qint64, qint64>> grabSpans;
    // start of every update() (a grabbed picture encoded), same clock
    QList<qint64> encodeStarts;
};

/*!
 * A test stand-in for an encoder plug-in, registered in the encoder factory
 * under typeName. Its frames are made-up bytes whose size follows the
 * bandwidth (bandwidth / frame rate per frame), so the send rate the server
 * measures is what the encoder was given. Every IntraPeriod-th frame and each
 * requested one is intra coded; the first starts the stream. It records the
 * rate changes, key-frame requests and when each grab and each encoding ran;
 * on demand it fails a given number of updates, makes its grabs slow or its
 * frames larger than the bandwidth. Unless the pictures are
 * to stand still, it marks the host's texture with the number of each grab
 * just before the grab reads it, as a window that changes all the time
 * would, so that the server has a new picture to send on every tick.
 */
class RecordingTestEncoder : public huxAbstractVideoEncoder
{
    Q_OBJECT
public:
    static constexpr int IntraPeriod = 10;
    static const QString typeName;

    // Registers the type once; true when it is registered.
    static bool registerType();
    // The records of every encoder made since the last reset, oldest first.
    static QList<std::shared_ptr<EncoderRecord>> records();
    static void resetRecords();
    // The next count updates of any recording encoder fail.
    static void failNextUpdates(int count);
    // Grabbed pictures are left as the host's window shows them (until the reset).
    static void keepPicturesStill();
    // Every grab takes at least this long, holding the host's texture as a
    // slow copy would (until the reset).
    static void slowGrabs(int milliseconds);
    // Frames are this many times as large as the bandwidth allows (until the
    // reset), so that the send rate stays above the bandwidth even when a busy
    // machine makes fewer frames than the frame rate asks for.
    static void overshootBandwidth(int factor);

    RecordingTestEncoder();

    void setInput(const QSize &size, unsigned int texture) override;
    bool grabInput() override;
    int update() override;
    QByteArray encodedOutput() const override { return m_output; }
    QSize outputSize() const override { return m_size; }
    bool initialize(const QSize &size, int frameRate, int bandwidth) override;
    void updateFrameRate(int frameRate) override;
    void updateBandwidth(int bandwidth) override;
    bool isFirstFrame() const override { return m_frameNumber == 0; }
    bool isIntraFrame() const override { return m_isIntra; }
    void forceIntraFrame(int bandwidth) override;

private:
    // The input texture marked with the grab's number, then the base's grab.
    bool markGrabbedPicture();

    std::shared_ptr<EncoderRecord> m_record;
    QSize m_size;
    int m_frameRate = 30;
    int m_bandwidth = 6000;
    quint32 m_frameNumber = 0; // of the last frame made
    quint32 m_nextFrameNumber = 0;
    quint32 m_grabCount = 0;
    unsigned int m_texture = 0; // the input texture
    bool m_intraRequested = false;
    bool m_isIntra = false;
    QByteArray m_output;
};
