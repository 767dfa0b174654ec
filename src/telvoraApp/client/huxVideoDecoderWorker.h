#pragma once

#include "telvoraApp_export.h"

#include <QObject>
#include <QScopedPointer>
#include <QString>

struct huxSharedClientTexture;
class huxSharedFramePacket;
struct huxSharedImageBuffer;
class huxVideoDecoderWorkerPrivate;

/*!
 * Decodes the queued frames and hands the newest picture to the display.
 *
 * On every packetReady of the receiver it takes a batch from the frame
 * queue, decodes it oldest first with the decoder chosen by type (frames
 * sent as images go to an image decoder) and hands the picture of the last
 * frame over: rendered into the shared texture through a context of its own
 * that shares objects with the texture record's share context, or copied as
 * BGRA into the shared image buffer, which keeps its picture (and picture
 * number) when the new one has the same pixels. Once a second it reports the
 * mean time a batch took.
 *
 * The decoder in use is logged at the first frame and whenever the frames
 * change it ("using decoder:"): frames sent as images are decoded by an
 * image decoder whatever decoder was chosen.
 *
 * A frame sent as an image is refused before decoding when its picture
 * announces another size than the frame's, or a side longer than
 * LargestFrameSide: the sender would choose how much memory and time the
 * decoding takes. One warning is logged per run of refused frames.
 *
 * Created without parent and moved to the decoder thread; every slot runs
 * there, and its OpenGL context stays current on that thread. The setters
 * are called before the thread starts.
 */
class TELVORAAPP_EXPORT huxVideoDecoderWorker : public QObject
{
    Q_OBJECT
public:
    enum DecoderType {
        IntelDecoder = 0, //!< the factory's "quickSyncDecoder"
        CudaDecoder = 1, //!< the factory's "cudaVideoDecoder"
        VtfDecoder = 2, //!< the factory's "vtfVideoDecoder"
        ImageDecoder = 3, //!< the built-in image decoder
    };
    Q_ENUM(DecoderType)

    //! The longest side of a window a client shows, in pixels.
    static constexpr int LargestFrameSide = 8191;

    explicit huxVideoDecoderWorker(QObject *parent = nullptr);
    ~huxVideoDecoderWorker() override;

    //! A DecoderType number; any other number stands for IntelDecoder.
    void setDecoderType(int type);
    //! A huxAbstractVideoDecoder::AccelerationType number.
    void setAccelerationType(int type);
    void setSharedFramePacket(huxSharedFramePacket *queue);
    void setSharedTexture(huxSharedClientTexture *texture);
    void setSharedImageBuffer(huxSharedImageBuffer *buffer);

    //! "intel", "cuda", "vtf" or "image"; "intel" for an unknown number.
    static QString decoderString(int type);

signals:
    //! A picture was decoded and handed over (in the image buffer, maybe the same as before).
    void frameUpdate();
    //! The mean time of a batch over the last second, in milliseconds.
    void updateAverageFrameTime(float u);
    //! A frame needs the chosen decoder, whose plug-in is missing; emitted once.
    void decoderMissing(const QString &decoderName);
    /*!
     * The chosen decoder could not be started for the session's first
     * stream (its runtime is missing or cannot use this computer's device),
     * so it would never show a picture; emitted once.
     */
    void decoderFailedToStart(const QString &decoderName);
    /*!
     * The session sends its frames as the server encoder's video stream,
     * which the chosen decoder, the image decoder, cannot read: no picture
     * would ever be shown. Emitted once, at the first such frame.
     */
    void streamNeedsOtherDecoder(const QString &decoderName);

public slots:
    //! Creates the decoder; false (logged) when its type is not available.
    bool initialize();
    //! Decodes up to 10 queued frames and hands the last picture over.
    void processPacket();

private:
    Q_DECLARE_PRIVATE(huxVideoDecoderWorker)
    QScopedPointer<huxVideoDecoderWorkerPrivate> d_ptr;
};
