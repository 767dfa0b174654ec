#include "huxX264PictureEncoder.h"
#include "huxX264PictureEncoder_p.h"

#include "x264TestEncoderLogging.h"

#include <QString>
#include <QThread>

#include <climits>
#include <cstdarg>

namespace {

// a key frame at least this often, so a decoder that lost its way recovers
constexpr int keyFrameIntervalSeconds = 10;
// constant quality, capped by the bandwidth
constexpr float rateFactor = 23.f;
// Slices of fewer macroblock rows cost picture quality: under the bandwidth
// cap each slice's row-by-row rate control may use only its share of the
// buffer's slack, which codes large pictures (key frames above all) coarser.
// Ten rows (160 pixel rows) keep the stream's bit rate and PSNR within a few
// per cent and tenths of a dB of one slice's, at 720p and 1080p alike.
constexpr int minimumSliceRows = 10;
constexpr int macroblockSize = 16;
// the buffer verifier holds half a second of the bandwidth: a key frame may
// exceed one frame's share that much, and no more
constexpr int bufferMilliseconds = 500;

void forwardLog(void *, int level, const char *format, va_list arguments)
{
    const QString text = QString::vasprintf(format, arguments).trimmed();
    if (level <= X264_LOG_WARNING)
        qCWarning(lcX264TestEncoder).noquote() << "libx264:" << text;
    else
        qCDebug(lcX264TestEncoder).noquote() << "libx264:" << text;
}

// the settings come from the client's header: large ones are held at what an int carries
int clampedToInt(qint64 value)
{
    return int(qBound<qint64>(1, value, INT_MAX));
}

int bufferSize(int bandwidth)
{
    return clampedToInt(qint64(bandwidth) * bufferMilliseconds / 1000);
}

} // namespace

huxX264PictureEncoderPrivate::~huxX264PictureEncoderPrivate()
{
    if (encoder)
        x264_encoder_close(encoder);
}

bool huxX264PictureEncoderPrivate::applyRateLimit(int kiloBitsPerSecond, int framesPerSecond)
{
    // libx264 fills its buffer by the rate divided by the frame rate of the
    // stream's start at each frame: scaled, each frame gets its share of
    // the bandwidth at the current frame rate
    const qint64 scaledRate = qint64(kiloBitsPerSecond) * openingFrameRate / framesPerSecond;
    x264_param_t parameters;
    x264_encoder_parameters(encoder, &parameters);
    parameters.rc.i_vbv_max_bitrate = clampedToInt(scaledRate);
    parameters.rc.i_vbv_buffer_size = bufferSize(kiloBitsPerSecond);
    if (x264_encoder_reconfig(encoder, &parameters) < 0) {
        qCWarning(lcX264TestEncoder) << "libx264 refuses the bandwidth" << kiloBitsPerSecond << "at"
                                     << framesPerSecond << "frames per second";
        return false;
    }
    return true;
}

bool huxX264PictureEncoderPrivate::encodePicture(x264_picture_t *picture)
{
    accessUnit.clear();
    keyFrame = false;
    x264_nal_t *units = nullptr;
    int unitCount = 0;
    x264_picture_t encoded;
    const int bytes = x264_encoder_encode(encoder, &units, &unitCount, picture, &encoded);
    if (bytes < 0) {
        qCWarning(lcX264TestEncoder) << "libx264 failed to encode a picture";
        return false;
    }
    if (bytes == 0 || unitCount == 0) {
        // without look-ahead and B-frames every picture comes out at once
        qCWarning(lcX264TestEncoder) << "libx264 held a picture back";
        return false;
    }
    // the payloads of one picture's units follow each other in memory
    accessUnit = QByteArray(reinterpret_cast<const char *>(units[0].p_payload), bytes);
    keyFrame = encoded.b_keyframe != 0;
    return true;
}

int huxX264PictureEncoder::slicesFor(const QSize &size)
{
    const int macroblockRows = (size.height() + macroblockSize - 1) / macroblockSize;
    return qBound(1, macroblockRows / minimumSliceRows, QThread::idealThreadCount());
}

huxX264PictureEncoder::huxX264PictureEncoder()
    : d_ptr(new huxX264PictureEncoderPrivate)
{ }

huxX264PictureEncoder::~huxX264PictureEncoder() = default;

bool huxX264PictureEncoder::open(const QSize &size, int frameRate, int bandwidth)
{
    Q_D(huxX264PictureEncoder);
    close();
    if (size.isEmpty() || size.width() % 2 || size.height() % 2 || frameRate <= 0
        || bandwidth <= 0) {
        qCWarning(lcX264TestEncoder) << "Cannot encode" << size << "at" << frameRate
                                     << "frames per second and" << bandwidth << "kbit/s";
        return false;
    }

    x264_param_t parameters;
    if (x264_param_default_preset(&parameters, "ultrafast", "zerolatency") < 0)
        return false;
    parameters.pf_log = forwardLog;
    parameters.i_log_level = X264_LOG_WARNING;
    // Sliced threads: the slices of a picture are coded side by side, so the
    // picture comes out as soon as the cores allow, and still at once (frame
    // threads would hold pictures back).
    parameters.i_threads = slicesFor(size);
    parameters.b_sliced_threads = 1;
    parameters.rc.i_lookahead = 0;
    parameters.i_sync_lookahead = 0;
    parameters.i_width = size.width();
    parameters.i_height = size.height();
    parameters.i_csp = X264_CSP_NV12;
    // BT.601, limited range: the colours the client's decoders convert back
    parameters.vui.b_fullrange = 0;
    parameters.vui.i_colorprim = 6;
    parameters.vui.i_transfer = 6;
    parameters.vui.i_colmatrix = 6;
    parameters.i_bframe = 0;
    parameters.i_keyint_max = clampedToInt(qint64(frameRate) * keyFrameIntervalSeconds);
    parameters.i_scenecut_threshold = 0; // key frames only on schedule or on request
    parameters.b_repeat_headers = 1;
    parameters.b_annexb = 1;
    parameters.b_aud = 0;
    // time stamps would cost a frame of delay: libx264 times the frames at
    // the frame rate of the stream's start (see applyRateLimit())
    parameters.b_vfr_input = 0;
    parameters.i_fps_num = uint32_t(frameRate);
    parameters.i_fps_den = 1;
    parameters.rc.i_rc_method = X264_RC_CRF;
    parameters.rc.f_rf_constant = rateFactor;
    parameters.rc.i_vbv_max_bitrate = bandwidth;
    parameters.rc.i_vbv_buffer_size = bufferSize(bandwidth);

    d->encoder = x264_encoder_open(&parameters);
    if (!d->encoder) {
        qCWarning(lcX264TestEncoder) << "libx264 refuses to encode" << size;
        return false;
    }
    d->size = size;
    d->openingFrameRate = frameRate;
    d->frameRate = frameRate;
    d->bandwidth = bandwidth;
    d->keyFrameRequested = false;
    d->accessUnit.clear();
    d->keyFrame = false;
    return true;
}

void huxX264PictureEncoder::close()
{
    Q_D(huxX264PictureEncoder);
    if (d->encoder)
        x264_encoder_close(d->encoder);
    d->encoder = nullptr;
    d->size = QSize();
}

bool huxX264PictureEncoder::isOpen() const
{
    Q_D(const huxX264PictureEncoder);
    return d->encoder != nullptr;
}

QSize huxX264PictureEncoder::size() const
{
    Q_D(const huxX264PictureEncoder);
    return d->size;
}

void huxX264PictureEncoder::setBandwidth(int bandwidth)
{
    Q_D(huxX264PictureEncoder);
    if (bandwidth <= 0) {
        qCWarning(lcX264TestEncoder) << "Ignoring the bandwidth" << bandwidth;
        return;
    }
    if (d->encoder && !d->applyRateLimit(bandwidth, d->frameRate))
        return;
    d->bandwidth = bandwidth;
}

int huxX264PictureEncoder::bandwidth() const
{
    Q_D(const huxX264PictureEncoder);
    return d->bandwidth;
}

void huxX264PictureEncoder::setFrameRate(int frameRate)
{
    Q_D(huxX264PictureEncoder);
    if (frameRate <= 0) {
        qCWarning(lcX264TestEncoder) << "Ignoring the frame rate" << frameRate;
        return;
    }
    if (d->encoder && !d->applyRateLimit(d->bandwidth, frameRate))
        return;
    d->frameRate = frameRate;
}

int huxX264PictureEncoder::frameRate() const
{
    Q_D(const huxX264PictureEncoder);
    return d->frameRate;
}

void huxX264PictureEncoder::requestKeyFrame(int bandwidth)
{
    Q_D(huxX264PictureEncoder);
    d->keyFrameRequested = true;
    if (bandwidth > 0)
        setBandwidth(bandwidth);
}

bool huxX264PictureEncoder::encode(const unsigned char *y, const unsigned char *uv, int pitch)
{
    Q_D(huxX264PictureEncoder);
    if (!d->encoder) {
        qCWarning(lcX264TestEncoder) << "The H.264 stream is not open";
        return false;
    }
    x264_picture_t picture;
    x264_picture_init(&picture);
    picture.img.i_csp = X264_CSP_NV12;
    picture.img.i_plane = 2;
    picture.img.plane[0] = const_cast<uint8_t *>(y);
    picture.img.plane[1] = const_cast<uint8_t *>(uv);
    picture.img.i_stride[0] = picture.img.i_stride[1] = pitch;
    picture.i_type = d->keyFrameRequested ? X264_TYPE_IDR : X264_TYPE_AUTO;

    if (!d->encodePicture(&picture))
        return false;
    d->keyFrameRequested = false;
    return true;
}

QByteArray huxX264PictureEncoder::accessUnit() const
{
    Q_D(const huxX264PictureEncoder);
    return d->accessUnit;
}

bool huxX264PictureEncoder::isKeyFrame() const
{
    Q_D(const huxX264PictureEncoder);
    return d->keyFrame;
}
