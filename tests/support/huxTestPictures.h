#pragma once

#include <QImage>
#include <QSize>

namespace testSupport {

/*!
 * Peak signal-to-noise ratio of the R, G and B channels of two pictures of
 * one size, in dB: infinity for equal pictures, 0 when the sizes differ or a
 * picture is null (so that any minimum fails).
 */
double psnr(const QImage &a, const QImage &b);

//! A smooth picture with some edges, like a screen's content; opaque ARGB32.
QImage testPattern(const QSize &size);

//! ARGB32 pixels whose four bytes are all random, alpha too: every byte
//! value turns up, so a copy that changes any of them shows.
QImage noisePicture(const QSize &size, quint32 seed);

} // namespace testSupport
