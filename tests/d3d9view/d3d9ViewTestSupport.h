#pragma once

#include <QImage>
#include <QSize>

struct huxSharedImageBuffer;

namespace d3d9ViewTest {

//! Peak signal-to-noise ratio of two pictures of one size over R, G and B, in
//! dB; infinity for equal pictures.
double psnr(const QImage &a, const QImage &b);

//! A picture with gradients, edges and text, different for every seed.
QImage testPicture(const QSize &size, int seed = 0);

//! Hands picture over as the decoder worker does: BGRA rows without padding,
//! imageSize and the served window's size, under the record's mutex.
void handOver(huxSharedImageBuffer &buffer, const QImage &picture, const QSize &windowSize);

} // namespace d3d9ViewTest
