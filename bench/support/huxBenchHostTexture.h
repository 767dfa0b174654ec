#pragma once

#include <QImage>
#include <QOpenGLFunctions>
#include <QSize>

class huxAbstractVideoEncoder;

/*!
 * The host's shared texture of a window, filled as the host fills it (RGBA8
 * from B, G, R, A words, the window's bottom row first, linear filtering),
 * and the server's grab of it: what the video thread does with every frame
 * before the encoder compresses it. Needs a current OpenGL context
 * (huxBenchOffscreenGl) from construction to destruction.
 */
class huxBenchHostTexture
{
public:
    //! window: an ARGB32 picture (other formats are converted).
    huxBenchHostTexture(QOpenGLFunctions *functions, const QImage &window);
    ~huxBenchHostTexture();

    GLuint id() const { return m_texture; }
    QSize size() const { return m_size; }

    /*!
     * The video thread's grab of the texture into encoder:
     * huxAbstractVideoEncoder::grabInput() (the copy queued into a
     * pixel-pack buffer), then glFinish(), since the server waits for the
     * copy before it lets the host draw again. Takes the texture as the
     * encoder's input first. The picture is then the encoder's
     * readGrabbedPicture(), which update() reads too.
     */
    bool grabInto(huxAbstractVideoEncoder *encoder);

private:
    Q_DISABLE_COPY(huxBenchHostTexture)

    QOpenGLFunctions *const m_functions;
    GLuint m_texture = 0;
    QSize m_size;
};
