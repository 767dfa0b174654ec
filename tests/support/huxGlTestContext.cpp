#include "huxGlTestContext.h"

namespace testSupport {

huxGlTestContext::~huxGlTestContext()
{
    if (!m_textures.empty() && m_context.makeCurrent(&m_surface))
        functions()->glDeleteTextures(GLsizei(m_textures.size()), m_textures.data());
    m_context.doneCurrent();
}

bool huxGlTestContext::create(QOpenGLContext *share)
{
    if (share) {
        m_surface.setFormat(share->format());
        m_context.setFormat(share->format());
        m_context.setShareContext(share);
    }
    m_surface.create();
    return m_context.create() && m_context.makeCurrent(&m_surface);
}

bool huxGlTestContext::makeCurrent()
{
    return m_context.makeCurrent(&m_surface);
}

void huxGlTestContext::doneCurrent()
{
    m_context.doneCurrent();
}

void huxGlTestContext::clearErrors()
{
    while (functions()->glGetError() != GL_NO_ERROR) { }
}

GLuint huxGlTestContext::uploadTexture(const QImage &picture)
{
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    return upload(rgba, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE);
}

GLuint huxGlTestContext::uploadHostTexture(const QImage &picture)
{
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    return upload(argb, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV);
}

GLuint huxGlTestContext::upload(const QImage &texels, GLint internalFormat, GLenum format,
                                GLenum type)
{
    QOpenGLFunctions *gl = functions();
    GLuint texture = 0;
    gl->glGenTextures(1, &texture);
    gl->glBindTexture(GL_TEXTURE_2D, texture);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, texels.width(), texels.height(), 0, format,
                     type, texels.constBits());
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    m_textures.push_back(texture);
    return texture;
}

QImage huxGlTestContext::readTexture(GLuint texture, const QSize &size)
{
    QOpenGLFunctions *gl = functions();
    GLuint framebuffer = 0;
    gl->glGenFramebuffers(1, &framebuffer);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    QImage image(size, QImage::Format_RGBA8888);
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl->glReadPixels(0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
    gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl->glDeleteFramebuffers(1, &framebuffer);
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace testSupport
