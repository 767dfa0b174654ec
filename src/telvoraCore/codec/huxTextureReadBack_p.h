#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraCore API. It may change without notice.
//

#include "telvoraCore_export.h"

#include <QImage>
#include <QOpenGLBuffer>
#include <QSize>

#include <vector>

class QOpenGLContext;

/*!
 * Reads a region of a texture back into a picture in memory, without
 * drawing, through a pixel-pack buffer.
 *
 * start() attaches the texture to a framebuffer of its own and queues the
 * copy with glReadPixels() into a pack buffer, which returns without waiting
 * for it. The texture may change once the copy has ended, which the caller
 * waits for (glFinish()) while it keeps others from changing the texture.
 * picture() then gives the picture: it waits for a copy still under way and
 * never reads the texture again.
 *
 * Where the driver can (GL_AMD_pinned_memory, and GL_MESA_pack_invert for a
 * picture upside down, both in Mesa), the pack buffer is the picture's own
 * memory: the driver writes the rows where they belong and nothing is
 * copied after it. Elsewhere the rows go into a pack buffer that picture()
 * maps and copies into the picture, turning it as asked.
 *
 * The texels come in the layout the driver reads them in without converting
 * them (GL_IMPLEMENTATION_COLOR_READ_FORMAT and _TYPE of the texture): R, G,
 * B, A bytes (QImage::Format_RGBA8888; Mesa keeps RGBA8 textures so,
 * whatever they were filled with) or 32-bit words with blue in bits 0..7,
 * green 8..15, red 16..23 and alpha 24..31 (QImage::Format_ARGB32). A driver
 * that names neither, or cannot be asked, gives the words, converting them.
 *
 * Pictures are reused once nobody else holds them, so a picture given out
 * stays as it is for as long as it is held, and outlives the read-back. The
 * OpenGL objects belong to the share group of the context current at the
 * first start(); every call but the destructor needs that context current.
 * They go with release() or the destructor while it is current, else with
 * the context (the memory the driver writes into is then kept). One thread
 * only.
 */
class TELVORACORE_TEST_EXPORT huxTextureReadBack
{
public:
    //! How long picture() waits at most for the driver to finish a copy.
    static constexpr int PictureWaitMs = 2000;

    huxTextureReadBack();
    ~huxTextureReadBack();
    Q_DISABLE_COPY(huxTextureReadBack)

    /*!
     * Queues the copy of the region from texel 0, 0 of the GL_TEXTURE_2D
     * texture (which holds at least that many texels) into a picture of
     * pictureSize, at least the region's size: texture row k becomes picture
     * row k, or with upsideDown picture row height - 1 - k; column j column
     * j. Every other pixel of the picture is 0 (transparent black). False,
     * with a warning, without a current context, for an empty region or a
     * picture too small, or when the texture cannot be read; picture() is
     * null then.
     */
    bool start(unsigned int texture, const QSize &region, const QSize &pictureSize,
               bool upsideDown);
    //! Whether the last start() queued a copy, so that picture() has one to give.
    bool hasStarted() const { return !m_region.isEmpty(); }
    //! Forgets the last start(), as a start() that failed does.
    void forget();

    /*!
     * The picture of the last start(), of QImage::Format_RGBA8888 or
     * QImage::Format_ARGB32 (see the class description); the same picture
     * until the next start(). Null, with a warning, when there is none, the
     * driver did not finish the copy within PictureWaitMs or the pack buffer
     * cannot be read.
     */
    QImage picture();

    /*!
     * Whether the driver may write into the pictures' own memory (see the
     * class description); on by default. Off, the rows always go through the
     * pack buffer. From the next start() on.
     */
    void setPinnedMemoryAllowed(bool allowed) { m_pinnedAllowed = allowed; }
    //! Whether the last start() had the driver write into the picture itself.
    bool writesIntoPicture() const { return m_current >= 0 && m_pictures[m_current].memory; }

    //! Deletes the OpenGL objects; needs their context (or one sharing with it) current.
    void release();

private:
    // How the texels are read, and the picture format that holds them as they come.
    struct Layout
    {
        unsigned int format = 0; // GL_BGRA or GL_RGBA
        unsigned int type = 0;
        QImage::Format pictureFormat = QImage::Format_ARGB32;
    };
    struct PinnedMemory;
    // A picture with its memory: a QImage's own, or memory the driver writes
    // into through buffer.
    struct Picture
    {
        QImage image;
        PinnedMemory *memory = nullptr; // null: the QImage's own memory
        unsigned int buffer = 0;
    };

    bool prepareObjects(QOpenGLContext *context);
    // The layout the driver reads the bound framebuffer's texels in as they are kept.
    Layout nativeLayout(QOpenGLContext *context) const;
    // A picture of the size and format that nobody else holds, made when
    // there is none; with pinned, one with memory the driver writes into.
    // -1 when it cannot be made.
    int freePicture(const QSize &size, QImage::Format format, bool pinned);
    bool makePinnedPicture(Picture *picture, const QSize &size, QImage::Format format);
    void dropPicture(Picture *picture);
    // Zeroes the pixels of the picture that the region does not cover.
    void clearMargins(uchar *pixels, qsizetype bytesPerLine, int height) const;
    bool queueIntoPicture(int index);
    bool queueIntoPackBuffer();
    bool copyFromPackBuffer(int index);
    bool waitForCopy();

    QOpenGLContext *m_context = nullptr; // the framebuffer's; null before the first start()
    unsigned int m_framebuffer = 0;
    QOpenGLBuffer m_packBuffer;
    std::vector<Picture> m_pictures;
    bool m_pinnedAllowed = true;
    // what the context can do
    bool m_canAskLayout = false; // GL_IMPLEMENTATION_COLOR_READ_FORMAT
    bool m_canPin = false; // GL_AMD_pinned_memory
    bool m_canInvert = false; // GL_MESA_pack_invert
    bool m_canFence = false; // sync objects
    // the last start()
    QSize m_region; // empty: nothing started
    QSize m_pictureSize;
    bool m_upsideDown = false;
    Layout m_layout;
    int m_current = -1; // the picture written into, or given out; -1: none yet
    bool m_ready = false; // m_current holds the picture of the last start()
    void *m_fence = nullptr; // after the copy into the picture
};
