#include "huxPoseLibraryPayload.h"

#include "QImageUShort.h"
#include "huxNectLogging.h"

#include <QtEndian>
#include <zlib.h>

#include <utility>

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

// The Base64 text goes out in pieces of this many bytes (whole lines).
constexpr int pieceBytes = lineLength / 4 * 3 * 512;
constexpr int piecePlusLineBreaks = pieceBytes / 3 * 4 + pieceBytes / lineLength + 2;

// Appends the Base64 text of `size` bytes at `data` in lines of lineLength
// characters, each ending in a line break; `size` must be a multiple of the
// bytes of a line unless these are the last bytes.
void appendBase64Lines(QByteArray &lines, const char *data, int size)
{
    const QByteArray text = QByteArray::fromRawData(data, size).toBase64();
    lines.reserve(lines.size() + text.size() + text.size() / lineLength + 1);
    for (int at = 0; at < text.size(); at += lineLength) {
        lines.append(text.constData() + at, qMin(lineLength, text.size() - at));
        lines.append('\n');
    }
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
    QByteArray lines(1, '\n');
    appendBase64Lines(lines, bytes.constData(), bytes.size());
    return lines;
}

void encode(const QImageUShort &image, int compression,
            const std::function<void(const QByteArray &)> &write)
{
    const QByteArray raw = rawBytes(image);
    QByteArray lines;
    lines.reserve(piecePlusLineBreaks);
    lines.append('\n');
    if (compression == 0) {
        for (int at = 0; at < raw.size(); at += pieceBytes) {
            appendBase64Lines(lines, raw.constData() + at, qMin(pieceBytes, raw.size() - at));
            write(lines);
            lines.resize(0);
        }
        return;
    }

    // qCompress's layout, deflated into one piece of text at a time; a level
    // outside zlib's range is its default level, as for qCompress
    const int level = compression < -1 || compression > 9 ? Z_DEFAULT_COMPRESSION : compression;
    z_stream stream = {};
    if (deflateInit(&stream, level) != Z_OK) {
        write(toBase64Lines(qCompress(raw, level)));
        return;
    }
    QByteArray piece(pieceBytes, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(raw.size()), piece.data());
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(raw.constData()));
    stream.avail_in = uInt(raw.size());
    stream.next_out = reinterpret_cast<Bytef *>(piece.data()) + lengthPrefix;
    stream.avail_out = uInt(pieceBytes - lengthPrefix);
    for (;;) {
        const int status = deflate(&stream, Z_FINISH);
        if (status != Z_OK && status != Z_STREAM_END) {
            qCWarning(lcHuxNect) << "could not compress a pose library payload:" << status;
            break;
        }
        const int filled = pieceBytes - int(stream.avail_out);
        if (status == Z_STREAM_END || stream.avail_out == 0) {
            appendBase64Lines(lines, piece.constData(), filled);
            write(lines);
            lines.resize(0);
            stream.next_out = reinterpret_cast<Bytef *>(piece.data());
            stream.avail_out = uInt(pieceBytes);
        }
        if (status == Z_STREAM_END)
            break;
    }
    deflateEnd(&stream);
}

bool decode(QByteArray base64, int width, int height, int compression, QImageUShort &image)
{
    const qint64 expected = qint64(width) * height * 2;
    if (width <= 0 || height <= 0 || expected > maxByteCount) {
        qCWarning(lcHuxNect) << "pose library image of" << width << "x" << height
                             << "samples refused: beyond" << maxByteCount << "bytes";
        return false;
    }
    // decoded in place: the bytes are never longer than their text
    const QByteArray bytes = QByteArray::fromBase64Encoding(std::move(base64)).decoded;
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
