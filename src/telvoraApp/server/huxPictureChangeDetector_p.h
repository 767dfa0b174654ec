#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraApp API. It may change without notice.
//

#include <QImage>
#include <QSize>

class huxAbstractVideoEncoder;

/*!
 * Tells a video worker whether the picture it grabbed differs from the one
 * its client was sent last, so that a window that stands still costs no
 * encoding, no bandwidth and no decoding on the client.
 *
 * A picture is the encoder's grabbed framebuffer together with the size of
 * the window it shows. Comparing reads the picture back once per grab: an
 * encoder that encodes from the read-back picture uses the same one. Video
 * thread only.
 */
class huxPictureChangeDetector
{
public:
    /*!
     * Reads the encoder's grabbed picture (its grab's context current) and
     * compares it with the one last accepted. True when it differs, when none
     * was accepted yet, and when the picture cannot be read: a picture that
     * cannot be compared is sent.
     */
    bool grabbedPictureChanged(huxAbstractVideoEncoder *encoder, const QSize &windowSize);
    //! The picture compared last is now the one the client has.
    void accept();
    //! Lets go of a picture compared and not accepted, before the next grab:
    //! that grab may then take its memory.
    void forgetUnaccepted() { m_grabbed = QImage(); }

private:
    QImage m_grabbed; // null: none, or it could not be read
    QSize m_grabbedWindowSize;
    QImage m_sent;
    QSize m_sentWindowSize;
};
