#pragma once

#include "huxH264TestStream.h"

#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QSize>
#include <QString>
#include <QStringList>

class huxAbstractVideoDecoder;

/*!
 * Helpers of the decoder plug-in tests, which reach the decoders as the
 * client does: the plug-in manager loads the plug-in from the build's
 * plug-in folder and the decoder factory creates the decoder by its key.
 */
namespace decoderPluginTest {

//! The file of the plug-in of that base name in the build's plug-in folder.
QString pluginFilePath(const QString &baseName);

//! Loads the plug-in of that file base name; false when it does not load.
bool loadPlugin(const QString &baseName);

//! The decoder the factory makes for key, or null.
huxAbstractVideoDecoder *createDecoder(const QString &key);

//! The decoder's picture as copyOutputBGRA() gives it; empty without a picture.
QByteArray copyOutput(const huxAbstractVideoDecoder &decoder);

//! The pixels of outputSize as an image (a copy of bgra).
QImage outputImage(const QByteArray &bgra, const QSize &outputSize);

//! The decoder's current picture (outputImage() of copyOutput()); null without one.
QImage currentPicture(const huxAbstractVideoDecoder &decoder);

//! "access unit N: Q dB", for a failed picture comparison.
QString describe(int accessUnit, double quality);

//! PSNR of the visible part (the reference's size, from the top left) of a picture, in dB.
double visiblePsnr(const QImage &picture, const QImage &reference);

/*!
 * The streams the decoder plug-ins' shared suite decodes, twelve or fewer pictures each:
 * "baseline" and "main" (320x240, main with the extra mainOptions), "hd"
 * (1920x1080) and "large", whose key frame takes more than 1 MiB. False when
 * ffmpeg could not make one.
 */
bool makeCommonStreams(const testSupport::huxH264TestStreamMaker &maker,
                       const QStringList &mainOptions,
                       QMap<QString, testSupport::huxH264TestStream> *streams);

} // namespace decoderPluginTest
