#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraCore API. It may change without notice.
//

#include <QOpenGLBuffer>
#include <QSize>

class QImage;
class QOpenGLContext;

/*!
 * Reads the texels of a texture back into a picture through a pixel-pack
 * buffer, without drawing.
 *
 * start() attaches the texture to a framebuffer of its own and queues the
 * copy of a region (from texel 0, 0) into the buffer: glReadPixels() into a
 * pack buffer returns without waiting for the copy. The texture may change
 * once the copy has ended, which the caller waits for (glFinish() or a
 * fence); until then it must hold whatever keeps others from changing it.
 * copyInto() maps the buffer, which waits for a copy still under way, and
 * writes the rows into a picture: nothing is read twice and nothing waits
 * in between.
 *
 * The texels are read as 32-bit words with blue in bits 0..7, green 8..15,
 * red 16..23 and alpha 24..31 (GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV): the
 * pixels of QImage::Format_ARGB32 on any byte order, and the texture's own
 * layout where the driver stores RGBA8 as B, G, R, A bytes (Mesa does for a
 * texture filled with that format), which makes the copy a plain one.
 *
 * The framebuffer and the buffer belong to the context current at the
 * first start(); every call needs that context current. The objects go with
 * release() or the destructor while it is current, else with the context.
 * One thread only.
 */
class huxTextureReadBack
{
public:
    huxTextureReadBack();
    ~huxTextureReadBack();
    Q_DISABLE_COPY(huxTextureReadBack)

    /*!
     * Queues the copy of the region from texel 0, 0 of the GL_TEXTURE_2D
     * texture, which must hold at least that many texels. False, with a
     * warning, without a current context, for an empty region or when the
     * texture cannot be read; copyInto() then has nothing to copy.
     */
    bool start(unsigned int texture, const QSize &region);
    //! The region of the last start() that succeeded; empty before.
    QSize region() const { return m_region; }

    /*!
     * Writes the region read by the last start() into picture, of
     * QImage::Format_ARGB32 and at least the region's size: texture row k
     * goes to picture row k, or with upsideDown to picture row
     * height - 1 - k; column j to column j. Every pixel of the picture
     * outside the region becomes 0 (transparent black). False, with a
     * warning, when there is nothing to copy, the picture does not fit or
     * the buffer cannot be mapped.
     */
    bool copyInto(QImage *picture, bool upsideDown);

    //! Deletes the OpenGL objects; needs their context current.
    void release();

private:
    bool prepareObjects(QOpenGLContext *context);

    QOpenGLContext *m_context = nullptr; // the framebuffer's; null before the first start()
    unsigned int m_framebuffer = 0;
    QOpenGLBuffer m_buffer;
    QSize m_region; // read by the last start(); empty: nothing to copy
};
