#pragma once

#include <QByteArray>
#include <QScopedPointer>
#include <QSize>

class huxX264PictureEncoderPrivate;

/*!
 * Encodes NV12 pictures into a low-latency H.264 stream with libx264.
 *
 * Each encode() gives the whole access unit of its picture at once, in
 * Annex-B form: no B-frames and no look-ahead, so nothing is held back. The
 * picture is cut into slices (slicesFor()) that libx264 codes side by side in
 * threads of the stream's own. Key
 * frames are IDR pictures that carry the sequence and picture parameter sets
 * before them, so a decoder can start at any of them.
 *
 * The bandwidth caps the stream through the video buffer verifier; the
 * quality is otherwise constant. Frames are timed at the current frame rate,
 * so a lower frame rate leaves each frame more of the bandwidth.
 */
class huxX264PictureEncoder
{
public:
    huxX264PictureEncoder();
    ~huxX264PictureEncoder();

    /*!
     * Starts a new stream of pictures of size (both sides even), frameRate
     * frames per second and bandwidth kbit/s; its first picture is a key
     * frame. An open stream is closed first. False, with a warning, for
     * values libx264 refuses.
     */
    bool open(const QSize &size, int frameRate, int bandwidth);
    /*!
     * The slices, and threads, a picture of size is coded in: one per core,
     * each of ten macroblock rows at the least (6 at 1080p, 4 at 720p).
     */
    static int slicesFor(const QSize &size);
    void close();
    bool isOpen() const;
    QSize size() const;

    //! kbit/s from the next picture on; ignored (with a warning) when not positive.
    void setBandwidth(int bandwidth);
    int bandwidth() const;
    //! Frames per second from the next picture on; ignored (with a warning) when not positive.
    void setFrameRate(int frameRate);
    int frameRate() const;

    /*!
     * Makes the next picture a key frame. A positive bandwidth becomes the
     * stream's bandwidth from that picture on: the rate control builds its
     * budget up at the new rate, so the pictures after the key frame refine
     * what it could not carry.
     */
    void requestKeyFrame(int bandwidth);

    /*!
     * Encodes one NV12 picture of size(): a Y plane and an interleaved UV
     * plane of half the height, both with pitch bytes per row. False, with a
     * warning, when the stream is not open or libx264 fails.
     */
    bool encode(const unsigned char *y, const unsigned char *uv, int pitch);
    //! The access unit of the last encoded picture.
    QByteArray accessUnit() const;
    //! Whether the last encoded picture is a key frame.
    bool isKeyFrame() const;

private:
    Q_DISABLE_COPY(huxX264PictureEncoder)
    Q_DECLARE_PRIVATE(huxX264PictureEncoder)
    QScopedPointer<huxX264PictureEncoderPrivate> d_ptr;
};
