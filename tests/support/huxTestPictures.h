#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QStringList>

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
//! value turns up, so a copy that changes any of them shows. As a JPEG's
//! source (alpha left out), what compresses worst. The same for a seed.
QImage noisePicture(const QSize &size, quint32 seed);

/*!
 * What a read-back of a texture whose rows are texels' (row 0 first) must
 * give in a picture of pictureSize, as ARGB32: texture row k at row k, or
 * upside down at row height - 1 - k, cut at the picture's right and bottom
 * (the texture's top); every other pixel 0.
 */
QImage textureReadBack(const QImage &texels, const QSize &pictureSize, bool upsideDown);

/*!
 * The picture (colour, or Format_Grayscale8) as a JPEG file written by
 * libjpeg-turbo's cjpeg with options ("-quality", "90", "-restart", "1",
 * ...), through files in folder; empty when the tool fails.
 */
QByteArray cjpeg(const QImage &image, const QStringList &options, const QString &folder);

} // namespace testSupport
