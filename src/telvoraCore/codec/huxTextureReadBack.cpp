#include "huxTextureReadBack_p.h"

#include "huxGlErrorCheck.h"
#include "telvoraCoreLogging.h"

#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <cstring>

namespace {

constexpr int BytesPerTexel = 4;

} // namespace

huxTextureReadBack::huxTextureReadBack()
    : m_buffer(QOpenGLBuffer::PixelPackBuffer)
{
    m_buffer.setUsagePattern(QOpenGLBuffer::StreamRead);
}

huxTextureReadBack::~huxTextureReadBack()
{
    release();
}

void huxTextureReadBack::release()
{
    m_region = QSize();
    QOpenGLContext *context = QOpenGLContext::currentContext();
    // A framebuffer is not shared: it goes with its context when that is not current.
    if (m_framebuffer && context == m_context)
        context->functions()->glDeleteFramebuffers(1, &m_framebuffer);
    m_framebuffer = 0;
    m_context = nullptr;
    // the buffer is shared, and Qt deletes it in any context of its group
    m_buffer.destroy();
}

bool huxTextureReadBack::prepareObjects(QOpenGLContext *context)
{
    if (m_context && m_context != context)
        release(); // another context's objects are of no use here
    m_context = context;
    QOpenGLFunctions *functions = context->functions();
    if (!m_framebuffer)
        functions->glGenFramebuffers(1, &m_framebuffer);
    if (!m_buffer.isCreated() && !m_buffer.create())
        return false;
    return m_framebuffer != 0;
}

bool huxTextureReadBack::start(unsigned int texture, const QSize &region)
{
    m_region = QSize();
    QOpenGLContext *context = QOpenGLContext::currentContext();
    if (!context) {
        qCWarning(lcTelvoraCore) << "OpenGL context not valid.";
        return false;
    }
    if (region.isEmpty()) {
        qCWarning(lcTelvoraCore) << "Cannot read back a texture region of" << region;
        return false;
    }
    if (!prepareObjects(context)) {
        qCWarning(lcTelvoraCore) << "Cannot make the objects to read a texture back";
        return false;
    }
    QOpenGLFunctions *functions = context->functions();
    GLint previousFramebuffer = 0;
    functions->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    functions->glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    functions->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture,
                                      0);
    bool queued = false;
    if (functions->glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        qCWarning(lcTelvoraCore) << "Cannot read from texture" << texture;
    } else {
        const int bytes = region.width() * region.height() * BytesPerTexel;
        m_buffer.bind();
        if (m_buffer.size() != bytes)
            m_buffer.allocate(bytes);
        functions->glPixelStorei(GL_PACK_ALIGNMENT, BytesPerTexel); // rows of whole texels
        // into the bound pack buffer: queued, not waited for
        functions->glReadPixels(0, 0, region.width(), region.height(), GL_BGRA,
                                GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
        m_buffer.release();
        queued = huxCheckGlError(__FILE__, __LINE__);
    }
    // Without the attachment the framebuffer holds no reference that would
    // keep a texture the host deletes alive; the copy queued keeps its own.
    functions->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    functions->glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previousFramebuffer));
    if (queued)
        m_region = region;
    return queued;
}

bool huxTextureReadBack::copyInto(QImage *picture, bool upsideDown)
{
    if (m_region.isEmpty() || QOpenGLContext::currentContext() != m_context) {
        qCWarning(lcTelvoraCore) << "No texture read back to copy";
        return false;
    }
    if (picture->format() != QImage::Format_ARGB32 || picture->width() < m_region.width()
        || picture->height() < m_region.height()) {
        qCWarning(lcTelvoraCore) << "Cannot copy a texture region of" << m_region << "into"
                                 << *picture;
        return false;
    }
    m_buffer.bind();
    // waits for the copy, if it is still under way
    const auto *texels = static_cast<const uchar *>(m_buffer.map(QOpenGLBuffer::ReadOnly));
    if (!texels) {
        m_buffer.release();
        qCWarning(lcTelvoraCore) << "Cannot map the texture read back";
        return false;
    }
    const int height = picture->height();
    const std::size_t rowBytes = std::size_t(m_region.width()) * BytesPerTexel;
    const std::size_t lineBytes = std::size_t(picture->bytesPerLine());
    uchar *const pixels = picture->bits();
    for (int line = 0; line < height; ++line) {
        uchar *target = pixels + std::size_t(line) * lineBytes;
        const int row = upsideDown ? height - 1 - line : line;
        if (row >= m_region.height()) {
            std::memset(target, 0, lineBytes);
            continue;
        }
        std::memcpy(target, texels + std::size_t(row) * rowBytes, rowBytes);
        std::memset(target + rowBytes, 0, lineBytes - rowBytes);
    }
    const bool unmapped = m_buffer.unmap();
    m_buffer.release();
    if (!unmapped)
        qCWarning(lcTelvoraCore) << "The texture read back was lost while mapped";
    return unmapped;
}
