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
// samples); it bounds what a file can make the reader allocate for one
// image. A plain payload costs no more to read than its own text.
constexpr qint64 maxByteCount = qint64(8192) * 8192 * 2;

// The largest maps a recording holds. The sensors give depth and user maps
// of 640 x 480 samples at most; this leaves room for a finer one (1280 x 720,
// 1024 x 1024).
constexpr int largestRecordedMapWidth = 1280;
constexpr int largestRecordedMapHeight = 1024;
constexpr qint64 largestRecordedMapByteCount =
    qint64(largestRecordedMapWidth) * largestRecordedMapHeight * 2;

// What the compressed images of one record may inflate to together: a depth
// map and a user map of the largest a recording holds. The maps of a still
// scene deflate about a thousandfold, as a zlib bomb does, so no ratio tells
// the two apart, and a recording has no length limit: the bound is on the
// record, so that a whole file costs at most what a recording of as many
// frames costs, and one record holds at most that much memory at once.
constexpr qint64 recordInflationBudget = 2 * largestRecordedMapByteCount;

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
