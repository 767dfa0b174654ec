#pragma once

#include <QByteArray>
#include <QMutex>
#include <QSize>

/*!
 * The memory hand-over between the decoder worker (decoder thread), which
 * puts every new picture into it as pixels (huxImageBufferHandOver), and a
 * view that draws from memory (GUI thread).
 *
 * Every field but mutex is read and written with mutex held. pixels holds
 * imageSize as 32-bit B, G, R, A pixels, rows top to bottom without padding.
 * windowSize and frameId are written only after a successful copy.
 *
 * pictureNumber counts the pictures that differ from the one before them:
 * in their pixels, their size or the served window's size. A picture the
 * same as the record's leaves the record as it is, so a view that drew
 * pictureNumber has nothing new to draw.
 */
struct huxSharedImageBuffer
{
    QMutex mutex;
    QByteArray pixels;
    QSize imageSize = QSize(-1, -1);
    QSize windowSize = QSize(-1, -1); //!< the served window the newest picture belongs to
    quint32 frameId = 0; //!< the server's number of the frame the newest picture came in
    quint64 pictureNumber = 0; //!< 0 before the first picture
};
