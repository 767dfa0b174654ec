#include "huxBenchHostTexture.h"

#include "huxAbstractVideoEncoder.h"

huxBenchHostTexture::huxBenchHostTexture(QOpenGLFunctions *functions, const QImage &window)
    : m_functions(functions)
    , m_size(window.size())
{
    const QImage bottomUp = window.convertToFormat(QImage::Format_ARGB32).mirrored();
    m_functions->glGenTextures(1, &m_texture);
    m_functions->glBindTexture(GL_TEXTURE_2D, m_texture);
    m_functions->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    m_functions->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    m_functions->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    m_functions->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, bottomUp.width(), bottomUp.height(), 0,
                              GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, bottomUp.constBits());
    m_functions->glBindTexture(GL_TEXTURE_2D, 0);
}

huxBenchHostTexture::~huxBenchHostTexture()
{
    m_functions->glDeleteTextures(1, &m_texture);
}

bool huxBenchHostTexture::grabInto(huxAbstractVideoEncoder *encoder)
{
    encoder->setInput(m_size, m_texture);
    if (!encoder->grabInput())
        return false;
    m_functions->glFinish();
    return true;
}
