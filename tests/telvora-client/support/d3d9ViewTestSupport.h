#pragma once

#include "huxTestPictures.h"

#include <QImage>
#include <QSize>

struct huxSharedImageBuffer;

namespace d3d9ViewTest {

//! A picture with gradients, edges and text, different for every seed.
QImage testPicture(const QSize &size, int seed = 0);

//! Hands picture over as the decoder worker does: BGRA rows without padding,
//! imageSize and the served window's size, under the record's mutex.
void handOver(huxSharedImageBuffer &buffer, const QImage &picture, const QSize &windowSize);

} // namespace d3d9ViewTest
