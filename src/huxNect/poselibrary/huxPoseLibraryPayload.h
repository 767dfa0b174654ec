#pragma once

#include <QByteArray>

#include <functional>

class QImageUShort;

/*!
 * The pixel payload of the pose library's image elements: width x height
 * little-endian 16-bit samples, optionally compressed the way qCompress does
 * it (a 4-byte big-endian length of the uncompressed bytes, then a zlib
 * stream), and written as Base64 text in lines of 120 characters.
 */
namespace huxPoseLibraryPayload {

// Images with more payload bytes are refused when read (8192 x 8192
// samples), far beyond any depth sensor; it bounds what a file can make the
// reader allocate.
constexpr qint64 maxByteCount = qint64(8192) * 8192 * 2;

// What the compressed images of one file may inflate to together: one image
// of the largest size, and 16 bytes for every byte of the file. Recorded
// depth and user maps inflate to a few times their compressed size; a file
// made to inflate a thousandfold is cut short instead of costing minutes.
constexpr qint64 inflationPerFileByte = 16;
constexpr qint64 inflationBudget(qint64 fileSize)
{
    return maxByteCount + inflationPerFileByte * qMax<qint64>(0, fileSize);
}

// a line break, then the Base64 text in lines of 120 characters, each ending
// in a line break
QByteArray toBase64Lines(const QByteArray &bytes);

// Hands the Base64 text of an image's payload to `write` in pieces of whole
// lines (the first starting with the line break), so that no buffer holds
// the whole payload or its text; `image` must have a valid size. A
// compressed payload is the one qCompress gives at that level.
void encode(const QImageUShort &image, int compression,
            const std::function<void(const QByteArray &)> &write);

// The image the Base64 text holds: false (and `image` unchanged) unless the
// payload is exactly width x height x 2 bytes once decompressed. The declared
// length of a compressed payload is checked before the image is allocated.
// The text is decoded in its own buffer when the caller hands it over.
bool decode(QByteArray base64, int width, int height, int compression, QImageUShort &image);

} // namespace huxPoseLibraryPayload
