#pragma once

/*!
 * Geometry of NV12 planes as the codec bases read and write them: a Y plane
 * of height rows and a UV plane of (height + 1) / 2 rows, each row pitch
 * bytes long. A UV row holds one U, V pair per two pixels, so an odd width
 * still needs room for a whole last pair.
 */
namespace huxNv12Layout {

//! The smallest row pitch that holds a row of both planes.
constexpr unsigned int minimumPitch(int width)
{
    return width > 0 ? 2u * ((unsigned(width) + 1u) / 2u) : 0u;
}

constexpr int chromaRows(int height)
{
    return (height + 1) / 2;
}

} // namespace huxNv12Layout
