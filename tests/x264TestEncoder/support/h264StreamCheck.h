#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

/*!
 * Looks at H.264 access units the way an outside tool does: ffprobe reads
 * the picture types, ffmpeg decodes the pictures. The stream is written to
 * a file in the given folder first.
 */
namespace h264StreamCheck {

struct probedFrame
{
    QString pictureType; // "I", "P" or "B"
    bool keyFrame = false;
};

//! The NAL unit types of an Annex-B access unit, in order.
QList<int> nalUnitTypes(const QByteArray &accessUnit);

//! ffprobe's picture types of the access units; empty (with a warning) when it fails.
QList<probedFrame> probe(const QString &folder, const QList<QByteArray> &accessUnits);

//! ffmpeg's decode of the access units as ARGB32 pictures of size; empty when it fails.
QList<QImage> decode(const QString &folder, const QList<QByteArray> &accessUnits,
                     const QSize &size);

} // namespace h264StreamCheck
