#include "huxPoseLibraryPayload.h"

#include "QImageUShort.h"
#include "huxNectLogging.h"

#include <QtEndian>
#include <zlib.h>

namespace huxPoseLibraryPayload {

namespace {
constexpr int lineLength = 120;
constexpr int lengthPrefix = 4;

// the samples as little-endian bytes
QByteArray rawBytes(const QImageUShort &image)
{
    const int byteCount = image.width() * image.height() * 2;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    return QByteArray::fromRawData(reinterpret_cast<const char *>(image.constBits()), byteCount);
#else
    QByteArray bytes(byteCount, Qt::Uninitialized);
    qToLittleEndian<quint16>(image.constBits(), byteCount / 2, bytes.data());
    return bytes;
#endif
}

// the host's order for samples read as little-endian bytes
void fromLittleEndian(QImageUShort &image)
{
#if Q_BYTE_ORDER == Q_BIG_ENDIAN
    unsigned short *samples = image.bits();
    qFromLittleEndian<quint16>(samples, qint64(image.width()) * image.height(), samples);
#else
    Q_UNUSED(image)
#endif
}

// Inflates the zlib stream into exactly `size` bytes at `out`: false when the
// stream is damaged, ends early or holds more.
bool inflateExactly(const char *in, qint64 inSize, char *out, qint64 size)
{
    z_stream stream = {};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in));
    stream.avail_in = uInt(inSize);
    stream.next_out = reinterpret_cast<Bytef *>(out);
    stream.avail_out = uInt(size);
    const int status = inflate(&stream, Z_FINISH);
    const bool complete = status == Z_STREAM_END && qint64(stream.total_out) == size;
    inflateEnd(&stream);
    return complete;
}
} // namespace

QByteArray toBase64Lines(const QByteArray &bytes)
{
    // a line's worth of bytes at a time (three bytes make four characters),
    // so that the text is built in one buffer
    constexpr int bytesPerLine = lineLength / 4 * 3;
    const int textSize = (bytes.size() + 2) / 3 * 4;
    QByteArray lines;
    lines.reserve(textSize + textSize / lineLength + 2);
    lines.append('\n');
    for (int at = 0; at < bytes.size(); at += bytesPerLine) {
        const int count = qMin(bytesPerLine, bytes.size() - at);
        lines.append(QByteArray::fromRawData(bytes.constData() + at, count).toBase64());
        lines.append('\n');
    }
    return lines;
}

QByteArray encode(const QImageUShort &image, int compression)
{
    const QByteArray raw = rawBytes(image);
    return toBase64Lines(compression != 0 ? qCompress(raw, compression) : raw);
}

bool decode(const QByteArray &base64, int width, int height, int compression, QImageUShort &image)
{
    const qint64 expected = qint64(width) * height * 2;
    if (width <= 0 || height <= 0 || expected > maxByteCount) {
        qCWarning(lcHuxNect) << "pose library image of" << width << "x" << height
                             << "samples refused: beyond" << maxByteCount << "bytes";
        return false;
    }
    const QByteArray bytes = QByteArray::fromBase64(base64);
    const char *payload = bytes.constData();
    qint64 payloadSize = bytes.size();
    if (compression != 0) {
        if (payloadSize < lengthPrefix || qFromBigEndian<quint32>(payload) != quint64(expected)) {
            qCWarning(lcHuxNect) << "pose library image payload does not declare" << expected
                                 << "bytes";
            return false;
        }
        payload += lengthPrefix;
        payloadSize -= lengthPrefix;
    } else if (payloadSize != expected) {
        qCWarning(lcHuxNect) << "pose library image payload has" << payloadSize
                             << "bytes instead of" << expected;
        return false;
    }

    QImageUShort decoded(width, height);
    if (decoded.isNull())
        return false;
    char *out = reinterpret_cast<char *>(decoded.bits());
    if (compression == 0) {
        memcpy(out, payload, size_t(expected));
    } else if (!inflateExactly(payload, payloadSize, out, expected)) {
        qCWarning(lcHuxNect) << "pose library image payload does not inflate to" << expected
                             << "bytes";
        return false;
    }
    fromLittleEndian(decoded);
    image = decoded;
    return true;
}

} // namespace huxPoseLibraryPayload
