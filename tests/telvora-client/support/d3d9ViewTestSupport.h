#pragma once

#include "huxImageBufferHandOver.h"
#include "huxTestPictures.h"

#include <QImage>
#include <QSize>

struct huxSharedImageBuffer;

namespace d3d9ViewTest {

//! A picture with gradients, edges and text, different for every seed.
QImage testPicture(const QSize &size, int seed = 0);

/*!
 * Hands pictures over into a record as the decoder worker does
 * (huxImageBufferHandOver): BGRA rows without padding, with the served
 * window's size; a picture the same as the record's leaves it as it is.
 */
class pictureFeed
{
public:
    explicit pictureFeed(huxSharedImageBuffer &buffer);
    //! True when the record changed.
    bool handOver(const QImage &picture, const QSize &windowSize);

private:
    huxImageBufferHandOver m_handOver;
    quint32 m_frameId = 0;
};

} // namespace d3d9ViewTest
