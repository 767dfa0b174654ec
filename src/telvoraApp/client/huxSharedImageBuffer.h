#pragma once

#include <QByteArray>
#include <QMutex>
#include <QSize>

/*!
 * The memory hand-over between the decoder worker (decoder thread), which
 * copies every new picture into pixels, and a view that draws from memory
 * (GUI thread).
 *
 * Every field but mutex is read and written with mutex held; the decoder
 * holds it for the whole copy. pixels holds imageSize as 32-bit B, G, R, A
 * pixels, rows top to bottom without padding. windowSize and frameId are
 * written only after a successful copy.
 */
struct huxSharedImageBuffer
{
    QMutex mutex;
    QByteArray pixels;
    QSize imageSize = QSize(-1, -1);
    QSize windowSize = QSize(-1, -1); //!< the served window the newest picture belongs to
    quint32 frameId = 0; //!< the server's number of the frame the newest picture came in
};
