#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraApp API. It may change without notice.
//

#include "huxVideoThreadWorker.h"

#include "huxFrameSendQueue_p.h"
#include "huxPictureChangeDetector_p.h"
#include "huxSendRateMeter_p.h"

#include <QElapsedTimer>

class QOpenGLContext;
class QTimer;
class huxAbstractVideoEncoder;

class huxVideoThreadWorkerPrivate
{
    Q_DECLARE_PUBLIC(huxVideoThreadWorker)
public:
    huxVideoThreadWorkerPrivate(huxVideoThreadWorker *q, QAbstractSocket *socket,
                                huxSharedGlTexture *texture,
                                QSharedPointer<QOffscreenSurface> surface, const QSize &windowSize);

    // The encoder of the configured type, or the image encoder.
    huxAbstractVideoEncoder *createEncoder() const;
    // The size the encoder starts at: the largest client size when it holds
    // the window, else the window's size.
    QSize encoderStartSize() const;
    // Warns once per run of failures.
    bool makeContextCurrent();
    // Copies the texture into the encoder under the texture's lock; false
    // when there is no texture or the grab failed. textureSize: what was
    // grabbed; generation: the texture's generation under the same lock.
    bool grabTexture(QSize *textureSize, quint64 *generation);
    // Whether a tick has anything to do: the host drew since the picture the
    // client was sent, a key frame is owed, or a still picture is being refined.
    bool frameDue() const;
    // A tick as soon as the frame rate allows, unless one is coming anyway.
    void wakeUp();
    // The host drew: a change after ticks that found the picture still (the
    // answer to an input, most likely) is grabbed at once in place of the
    // frame clock's next tick; otherwise as wakeUp().
    void hostDrew();
    // Whether the next tick has a new picture or a frame owed to the client:
    // the host drew since the last grab, a key frame was asked for, or the
    // last frame failed.
    bool changeWaits() const;
    // The frame clock's tick: a frame, unless the tick is left out for one a
    // change took early (see clockTickOwed).
    void clockTicked();
    // Encodes the grabbed picture; false (logged once per run of failures)
    // when the encoder failed.
    bool encodeGrabbedPicture();
    void sendServerPing();
    // (Re)starts pingTimer for a second of frames and one more interval.
    void startPingTimer();
    // pingTimer ran out: a ping, unless the frame clock runs and counts its
    // ticks (see pingTimer).
    void pingTimerRanOut();
    // Whether the frame clock runs: its timer, or the pause it holds for the host.
    bool clockRuns() const;
    // A tick that counts towards the next ping, with or without a frame.
    void countTick();
    // A tick whose picture is not sent: pings as if it were.
    void countTickWithoutFrame();
    // After a grab that found the picture unchanged: see hostTurnTimer.
    void leaveTextureToHost();
    void queueFrame(const QSize &textureSize);
    // Runs sendBufferedFrames() from the event loop, at most once pending.
    void scheduleSendPass();

    huxVideoThreadWorker *q_ptr;
    QAbstractSocket *const socket;
    huxSharedGlTexture *const sharedTex;
    const QSharedPointer<QOffscreenSurface> surface;
    const QSize windowSize;

    // Runs only while frameDue(): a window that does not change costs no
    // ticks. wakeUp() starts it again when the host draws.
    QTimer *frameTimer = nullptr;
    // Pings the client when no frame brought a ping for a while: a second of
    // frames and one more interval. While the frame clock runs and counts
    // ticks, the pings come before every frameRate-th of them however long
    // that takes (on a busy machine the ticks come late): the timer then only
    // starts again.
    QTimer *pingTimer = nullptr;
    // The host renders a new picture only while no grab holds the texture's
    // lock. When grabs take longer than the frame interval, the next tick
    // comes as soon as one ends; after a grab that found the picture
    // unchanged, this single shot holds the frame timer for as long as the
    // grab took, so that the host gets the lock in between.
    QTimer *hostTurnTimer = nullptr;
    QOpenGLContext *context = nullptr;
    huxAbstractVideoEncoder *encoder = nullptr;

    quint32 frameCounter = 0;
    int frameRate = 30;
    int bandwidth = 6000;
    QSize maxClientSize;
    QString videoEncoderType;
    int streamVersion;
    float latencyEstimate = 0;

    // ticks with a grabbed picture since the last ping, sent or not
    int framesSincePing = 0;
    // a tick counted since pingTimer was started
    bool tickCountedSincePingTimer = false;
    int framesSinceKeyFrame = 0;
    bool noTextureWarned = false;
    bool encodeFailing = false;
    bool makeCurrentFailing = false;
    // a key frame was asked for and not sent yet
    bool keyFrameRequested = false;

    huxFrameSendQueue sendQueue;
    huxSendRateMeter rateMeter;
    huxPictureChangeDetector pictureChanges;
    // the texture generation of the picture the client was sent last, or
    // found unchanged; none before the first grab
    quint64 settledGeneration = 0;
    bool hasSettledGeneration = false;
    // a grab or an encoding failed: the next tick tries again
    bool retryFrame = false;
    // ticks since the picture last changed or a key frame was sent
    int stillTicks = 0;
    // a frame of the still picture came out as the last one sent: nothing more to improve
    bool stillPictureRefined = false;
    // The last tick grabbed a picture and found it unchanged. Only then may a
    // change take the frame clock's next tick early: a window that changes
    // at every tick is held to the frame rate as ever.
    bool lastTickFoundStill = false;
    // A change took a tick of the frame clock early: the clock owes a tick.
    // The first of its ticks that has no change waiting is left out for it,
    // and no other change takes a tick early until then; a change that waits
    // meanwhile gets the clock's next tick, not the one after. So no span of
    // the clock's intervals holds more than one tick over their number, and
    // the frame rate holds, without a change drawn right after another
    // waiting up to two intervals.
    bool clockTickOwed = false;
    // the texture generation the last grab read
    quint64 grabbedGeneration = 0;
    QByteArray lastFrameData; // shared with the frame packet
    QElapsedTimer clock;
    qint64 tickStartNs = 0; // on clock
    bool ticked = false; // tickStartNs holds a tick
    qint64 grabNs = 0; // how long the tick's grab took
    bool inSendPass = false;
    bool sendPassScheduled = false;
};
