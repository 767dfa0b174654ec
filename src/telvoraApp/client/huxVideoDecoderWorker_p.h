#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraApp API. It may change without notice.
//

#include "huxVideoDecoderWorker.h"

#include "huxAbstractVideoDecoder.h"
#include "huxFailureRun.h"
#include "telvoraAppLogging.h"

#include <QElapsedTimer>
#include <QSize>

#include <memory>

class FramePacket;
class huxImageBufferHandOver;
class QOpenGLContext;
class qtImageVideoDecoder;

class huxVideoDecoderWorkerPrivate
{
    Q_DECLARE_PUBLIC(huxVideoDecoderWorker)
public:
    explicit huxVideoDecoderWorkerPrivate(huxVideoDecoderWorker *q);
    ~huxVideoDecoderWorkerPrivate();

    std::unique_ptr<huxAbstractVideoDecoder> createDecoder() const;
    //! Decodes one packet; the decoder used, or null when decoding failed.
    // The decoder for the packet's encoding: the image decoder for images,
    // else the chosen one; null (reported once) when that one is missing.
    huxAbstractVideoDecoder *decoderFor(const FramePacket &packet);
    huxAbstractVideoDecoder *decode(const FramePacket &packet);
    //! Whether an image frame's announced picture may be decoded.
    bool admitImageFrame(const FramePacket &packet);
    //! Logs the decoder the frames now go to, when it is another than before.
    void noteDecoderInUse(int type);
    bool renderIntoTexture(huxAbstractVideoDecoder *source, const QSize &outputSize,
                           const QSize &windowSize, quint32 frameId);
    bool copyIntoImageBuffer(huxAbstractVideoDecoder *source, const QSize &outputSize,
                             const QSize &windowSize, quint32 frameId);
    bool makeContextCurrent();
    void reportFrameTime(qint64 batchNanoseconds, qint64 end);

    huxVideoDecoderWorker *q_ptr;
    std::unique_ptr<huxAbstractVideoDecoder> decoder;
    std::unique_ptr<qtImageVideoDecoder> imageDecoder;
    huxSharedClientTexture *sharedTexture = nullptr;
    huxSharedImageBuffer *sharedImageBuffer = nullptr;
    std::unique_ptr<huxImageBufferHandOver> imageHandOver; // writes sharedImageBuffer
    huxSharedFramePacket *sharedFramePacket = nullptr;
    QOpenGLContext *context = nullptr; // child of the worker
    bool contextFailureLogged = false;
    // failures that repeat with every frame, logged once per run
    huxFailureRun decodeFailures { lcTelvoraApp, QStringLiteral("Frame decode failed") };
    huxFailureRun renderFailures { lcTelvoraApp, QStringLiteral("rendering failed") };
    huxFailureRun copyFailures { lcTelvoraApp, QStringLiteral("Buffer copy failed") };
    // the decoder whose initialisation failed, until the stream starts anew
    huxAbstractVideoDecoder *failedDecoder = nullptr;
    QSize failedFrameSize;
    int refusedImageFrames = 0; // in the current run of refusals
    bool missingDecoderReported = false;
    bool streamMismatchReported = false;
    int decoderInUse = -1; // a DecoderType, -1 before the first frame
    // The chosen decoder has handed a picture over: a later failure to start
    // is a passing one (a new stream, a new size), not a missing runtime.
    bool decoderHasWorked = false;
    bool startFailureReported = false;
    int decoderType = huxVideoDecoderWorker::IntelDecoder;
    int accelerationType = huxAbstractVideoDecoder::AutomaticAcceleration;
    QElapsedTimer frameTimer;
    qint64 totalTime = 0; // nanoseconds
    int batchCount = 0;
};
