#pragma once

#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSize>

#include <vector>

namespace testSupport {

/*!
 * An OpenGL context current on an offscreen surface of its own, for tests
 * that draw: create() in initTestCase(), makeCurrent() in init(). Textures
 * made by uploadTexture() and uploadHostTexture() are deleted with the context
 * holder.
 */
class huxGlTestContext
{
public:
    huxGlTestContext() = default;
    ~huxGlTestContext();

    //! Makes the surface and the context (sharing with share when given) and
    //! makes it current; false when there is no OpenGL.
    bool create(QOpenGLContext *share = nullptr);
    bool makeCurrent();
    void doneCurrent();

    QOpenGLContext &context() { return m_context; }
    QOffscreenSurface &surface() { return m_surface; }
    QOpenGLFunctions *functions() { return m_context.functions(); }

    //! Drops the errors pending in the context.
    void clearErrors();

    //! A new RGBA texture of the picture with nearest filtering; row 0 of
    //! the texture is the picture's first row.
    GLuint uploadTexture(const QImage &picture);
    //! The same, filled as a host fills its shared texture: RGBA8 texels
    //! from the picture's 32-bit words as B, G, R, A (GL_BGRA,
    //! GL_UNSIGNED_INT_8_8_8_8_REV), which drivers may keep as they come.
    GLuint uploadHostTexture(const QImage &picture);
    //! The texture's pixels as ARGB32; row 0 of the result is row 0 of the texture.
    QImage readTexture(GLuint texture, const QSize &size);

private:
    Q_DISABLE_COPY(huxGlTestContext)
    GLuint upload(const QImage &texels, GLint internalFormat, GLenum format, GLenum type);

    QOffscreenSurface m_surface;
    QOpenGLContext m_context;
    std::vector<GLuint> m_textures;
};

} // namespace testSupport
