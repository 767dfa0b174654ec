#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

/*!
 * ffmpeg's PSNR of the luma (Y of YUV 4:4:4) of the first picture's top-left
 * part against the second; -1 on failure. Luma, because the JPEG frames
 * halve the chroma resolution by design.
 */
double lumaPsnr(const QString &picturePath, const QString &referencePath,
                const QSize &referenceSize);
/*!
 * Has the demo session server (started with TELVORA_DEMO_SNAPSHOT pointing at
 * snapshotPath) write a PNG of its window there; true when it did within 10 s.
 */
bool requestServedSnapshot(const QString &snapshotPath);

/*!
 * Where the control with that text sits in the served window, as the last
 * snapshot at snapshotPath listed it (its ".controls" file); a null point
 * when it is not listed.
 */
QPoint servedControl(const QString &snapshotPath, const QString &text);

/*!
 * Grabs the client window into folder/clientPicture and compares it with a
 * fresh picture of the served window (folder/served.png, which must be
 * servedSize): the luma PSNR in dB, or -1 (with a warning) when a picture
 * could not be taken or has the wrong size.
 */
double servedWindowPsnr(qulonglong clientWindow, const QString &folder,
                        const QString &clientPicture, const QSize &servedSize);
