#include "huxAbstractVideoDecoder.h"
#include "huxAbstractVideoDecoder_p.h"

#include "huxGlErrorCheck.h"
#include "huxNv12Layout.h"
#include "telvoraCoreLogging.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>

#include <algorithm>

namespace {

const char *const quadVertexShader = "attribute highp vec4 a_vertex;\n"
                                     "attribute highp vec4 a_inputTextureCoordinate;\n"
                                     "varying highp vec2 v_textureCoordinate;\n"
                                     "void main()\n"
                                     "{\n"
                                     "    gl_Position = a_vertex;\n"
                                     "    v_textureCoordinate = a_inputTextureCoordinate.xy;\n"
                                     "}\n";

const char *const nv12ShaderFile = ":/kelvo_telvora_core/nv12ToRGB_fs.glsl";

// One quad over the whole viewport, drawn as two triangles.
const GLfloat quadVertices[] = { -1.f, -1.f, 0.f, -1.f, 1.f, 0.f, 1.f, 1.f, 0.f, 1.f, -1.f, 0.f };
const GLubyte quadIndices[] = { 0, 2, 1, 0, 3, 2 };

QOpenGLFunctions *currentFunctions()
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    if (!context) {
        qCWarning(lcTelvoraCore) << "OpenGL context is not valid.";
        return nullptr;
    }
    QOpenGLFunctions *functions = context->functions();
    if (!functions)
        qCWarning(lcTelvoraCore) << "OpenGL context has invalid functions.";
    return functions;
}

const char *framebufferStatusName(GLenum status)
{
    switch (status) {
    case 0x8CD5:
        return "GL_FRAMEBUFFER_COMPLETE";
    case 0x8CD6:
        return "GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT";
    case 0x8CD7:
        return "GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT";
    case 0x8CD9:
        return "GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS";
    case 0x8CDD:
        return "GL_FRAMEBUFFER_UNSUPPORTED";
    default:
        return "Unknown";
    }
}

// A framebuffer, bound while it lives, that draws into a caller's texture.
class scopedFramebuffer
{
public:
    explicit scopedFramebuffer(QOpenGLFunctions *functions)
        : m_functions(functions)
    {
        m_functions->glGenFramebuffers(1, &m_id);
        m_functions->glBindFramebuffer(GL_FRAMEBUFFER, m_id);
        huxCheckGlError(__FILE__, __LINE__);
    }
    ~scopedFramebuffer()
    {
        m_functions->glBindFramebuffer(
            GL_FRAMEBUFFER, QOpenGLContext::currentContext()->defaultFramebufferObject());
        m_functions->glDeleteFramebuffers(1, &m_id);
    }
    void attach(GLuint texture)
    {
        m_functions->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                            texture, 0);
        huxCheckGlError(__FILE__, __LINE__);
    }
    GLenum status() const { return m_functions->glCheckFramebufferStatus(GL_FRAMEBUFFER); }

private:
    Q_DISABLE_COPY(scopedFramebuffer)
    QOpenGLFunctions *m_functions;
    GLuint m_id = 0;
};

// Rows of the planes are pitch bytes apart, which need not be a multiple of 4;
// only the visible part of each row is uploaded, so that filtering at the
// right edge never reaches the padding behind it.
class scopedUnpackLayout
{
public:
    scopedUnpackLayout(QOpenGLFunctions *functions, unsigned int pitch)
        : m_functions(functions)
    {
        m_functions->glGetIntegerv(GL_UNPACK_ALIGNMENT, &m_previousAlignment);
        m_functions->glGetIntegerv(GL_UNPACK_ROW_LENGTH, &m_previousRowLength);
        m_functions->glPixelStorei(GL_UNPACK_ALIGNMENT, pitch % 4 == 0 ? 4 : 1);
    }
    ~scopedUnpackLayout()
    {
        m_functions->glPixelStorei(GL_UNPACK_ALIGNMENT, m_previousAlignment);
        m_functions->glPixelStorei(GL_UNPACK_ROW_LENGTH, m_previousRowLength);
    }
    // row length in pixels of the plane uploaded next
    void setRowLength(int pixels) { m_functions->glPixelStorei(GL_UNPACK_ROW_LENGTH, pixels); }

private:
    Q_DISABLE_COPY(scopedUnpackLayout)
    QOpenGLFunctions *m_functions;
    GLint m_previousAlignment = 4;
    GLint m_previousRowLength = 0;
};

void drawQuad(QOpenGLFunctions *functions, QOpenGLShaderProgram *program,
              const GLfloat *textureCoordinates)
{
    program->enableAttributeArray("a_vertex");
    program->setAttributeArray("a_vertex", quadVertices, 3);
    program->enableAttributeArray("a_inputTextureCoordinate");
    program->setAttributeArray("a_inputTextureCoordinate", textureCoordinates, 2);
    huxCheckGlError(__FILE__, __LINE__);
    functions->glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_BYTE, quadIndices);
    huxCheckGlError(__FILE__, __LINE__);
    program->disableAttributeArray("a_vertex");
    program->disableAttributeArray("a_inputTextureCoordinate");
}

void allocateTargetTexture(QOpenGLFunctions *functions, GLuint texture, GLint filter,
                           const QSize &size)
{
    functions->glBindTexture(GL_TEXTURE_2D, texture);
    huxCheckGlError(__FILE__, __LINE__);
    functions->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    functions->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    huxCheckGlError(__FILE__, __LINE__);
    functions->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size.width(), size.height(), 0, GL_RGBA,
                            GL_UNSIGNED_BYTE, nullptr);
    huxCheckGlError(__FILE__, __LINE__);
}

// BT.601 limited range to 0..255, truncated toward zero.
inline unsigned int clampToByte(float value)
{
    return static_cast<unsigned int>(std::min(std::max(value, 0.f), 255.f));
}

} // namespace

huxAbstractVideoDecoderPrivate::huxAbstractVideoDecoderPrivate(huxAbstractVideoDecoder *q)
    : q_ptr(q)
{ }

void huxAbstractVideoDecoderPrivate::uploadPlane(QOpenGLFunctions *functions, int plane,
                                                 GLint internalFormat, const QSize &size,
                                                 GLenum format, const unsigned char *pixels)
{
    // textures of a context that shares nothing with the current one are not ours to use
    QOpenGLContext *current = QOpenGLContext::currentContext();
    if (planeContext != current
        && !(planeContext && QOpenGLContext::areSharing(planeContext, current))) {
        planeTextures[0] = planeTextures[1] = 0;
        planeSizes[0] = planeSizes[1] = QSize();
        planeContext = current;
    }
    GLuint &texture = planeTextures[plane];
    functions->glActiveTexture(GL_TEXTURE0 + GLenum(plane));
    if (texture == 0) {
        functions->glGenTextures(1, &texture);
        functions->glBindTexture(GL_TEXTURE_2D, texture);
        functions->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        functions->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // the default repeat would blend the far edge into the first column and row
        functions->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        functions->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    } else {
        functions->glBindTexture(GL_TEXTURE_2D, texture);
    }
    // the texture keeps its storage from picture to picture of one size
    if (planeSizes[plane] == size) {
        functions->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size.width(), size.height(), format,
                                   GL_UNSIGNED_BYTE, pixels);
    } else {
        functions->glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, size.width(), size.height(), 0,
                                format, GL_UNSIGNED_BYTE, pixels);
        planeSizes[plane] = size;
    }
    huxCheckGlError(__FILE__, __LINE__);
}

void huxAbstractVideoDecoderPrivate::deletePlaneTextures()
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    if (!context || !planeContext || (planeTextures[0] == 0 && planeTextures[1] == 0)
        || !(context == planeContext || QOpenGLContext::areSharing(context, planeContext)))
        return; // gone with their context, or in one that is not current
    context->functions()->glDeleteTextures(2, planeTextures);
    planeTextures[0] = planeTextures[1] = 0;
}

bool huxAbstractVideoDecoderPrivate::prepareNv12Program()
{
    Q_Q(huxAbstractVideoDecoder);
    if (!nv12Shader) {
        nv12Shader = new QOpenGLShader(QOpenGLShader::Fragment, q);
        if (!nv12Shader->compileSourceFile(QString::fromLatin1(nv12ShaderFile))) {
            qCWarning(lcTelvoraCore) << "Could not compile shader" << nv12Shader->log();
            return false;
        }
    } else if (!nv12Shader->isCompiled()) {
        return false;
    }

    if (!nv12Program) {
        nv12Program = new QOpenGLShaderProgram(q);
        nv12Program->addShader(nv12Shader);
        if (!nv12Program->addShaderFromSourceCode(QOpenGLShader::Vertex, quadVertexShader)) {
            qCWarning(lcTelvoraCore) << "Cannot add shader" << nv12Program->log();
            delete nv12Program;
            nv12Program = nullptr;
            return false;
        }
    }
    return true;
}

huxAbstractVideoDecoder::huxAbstractVideoDecoder(QObject *parent)
    : QObject(parent)
    , d_ptr(new huxAbstractVideoDecoderPrivate(this))
{ }

huxAbstractVideoDecoder::~huxAbstractVideoDecoder()
{
    Q_D(huxAbstractVideoDecoder);
    // in the context that made them, which the decoder's owner makes current
    d->deletePlaneTextures();
}

void huxAbstractVideoDecoder::setAccelerationType(AccelerationType type)
{
    Q_D(huxAbstractVideoDecoder);
    if (type == d->accelerationType)
        return;
    qCDebug(lcTelvoraCore) << "setting acceleration type to:" << int(type);
    d->accelerationType = type;
}

huxAbstractVideoDecoder::AccelerationType huxAbstractVideoDecoder::accelerationType() const
{
    Q_D(const huxAbstractVideoDecoder);
    return d->accelerationType;
}

QImage huxAbstractVideoDecoder::argb32ToImage(const unsigned char *data, const QSize &size)
{
    return QImage(data, size.width(), size.height(), size.width() * 4, QImage::Format_ARGB32);
}

QImage huxAbstractVideoDecoder::yuv420ToImage(const unsigned char *y, const unsigned char *uv,
                                              unsigned int pitch, const QSize &size)
{
    if (!y || !uv || size.isEmpty())
        return QImage();
    // A smaller pitch would read the last pixels' chroma beyond the row, and on
    // the last row beyond the caller's buffer.
    if (pitch < huxNv12Layout::minimumPitch(size.width())) {
        qCWarning(lcTelvoraCore) << "Bad pitch";
        return QImage();
    }

    QImage image(size, QImage::Format_ARGB32);
    if (image.isNull())
        return image;
    for (int row = 0; row < size.height(); ++row) {
        const unsigned char *luma = y + std::size_t(row) * pitch;
        const unsigned char *chroma = uv + std::size_t(row / 2) * pitch;
        auto *pixels = reinterpret_cast<QRgb *>(image.scanLine(row));
        for (int x = 0; x < size.width(); ++x) {
            const unsigned char *pair = chroma + 2 * (x / 2);
            const float c = float(int(luma[x]) - 16) * 1.164f;
            const float d = float(int(pair[0]) - 128);
            const float e = float(int(pair[1]) - 128);
            const float r = c + 1.596f * e;
            const float g = c - 0.813f * e - 0.391f * d;
            const float b = c + 2.018f * d;
            pixels[x] = 0xFF000000u | clampToByte(r) << 16 | clampToByte(g) << 8 | clampToByte(b);
        }
    }
    return image;
}

bool huxAbstractVideoDecoder::renderImageToTexture(unsigned int texture, const QImage &image)
{
    QOpenGLFunctions *functions = currentFunctions();
    if (!functions)
        return false;
    if (image.isNull()) {
        qCWarning(lcTelvoraCore) << "Image is null.";
        return false;
    }

    // The texture takes the picture's pixels as they are, row 0 first: an
    // upload, where drawing them through a framebuffer (with a shader program
    // built for the purpose) gave the same texels many times slower. Desktop
    // OpenGL reads the B, G, R, A bytes of a 32-bit picture (0xAARRGGBB on a
    // little-endian machine, as the decoders make them) itself; anything
    // else is converted to R, G, B, A bytes first, which gives the same texels.
    const bool bgraBytes = Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        && !QOpenGLContext::currentContext()->isOpenGLES()
        && (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32)
        && image.bytesPerLine() == qsizetype(image.width()) * 4;
    const QImage pixels = bgraBytes ? image : image.convertToFormat(QImage::Format_RGBA8888);
    if (pixels.isNull())
        return false;
    functions->glBindTexture(GL_TEXTURE_2D, texture);
    functions->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    functions->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // whole 32-bit pixels: rows without padding meet any unpack alignment
    functions->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, pixels.width(), pixels.height(), 0,
                            bgraBytes ? GL_BGRA : GL_RGBA, GL_UNSIGNED_BYTE, pixels.constBits());
    huxCheckGlError(__FILE__, __LINE__);
    functions->glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

bool huxAbstractVideoDecoder::renderYuv420ToTexture(unsigned int texture, const unsigned char *y,
                                                    const unsigned char *uv, unsigned int pitch,
                                                    const QSize &size)
{
    Q_D(huxAbstractVideoDecoder);
    QOpenGLFunctions *functions = currentFunctions();
    if (!functions || !y || !uv || size.isEmpty())
        return false;
    if (pitch < huxNv12Layout::minimumPitch(size.width())) {
        qCWarning(lcTelvoraCore) << "Bad pitch";
        return false;
    }
    if (!d->prepareNv12Program())
        return false;

    allocateTargetTexture(functions, texture, GL_LINEAR, size);
    functions->glBindTexture(GL_TEXTURE_2D, 0);

    scopedFramebuffer framebuffer(functions);
    framebuffer.attach(texture);
    const GLenum status = framebuffer.status();
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        qCWarning(lcTelvoraCore) << "Framebuffer problem:" << framebufferStatusName(status);
        return false;
    }

    functions->glViewport(0, 0, size.width(), size.height());
    functions->glEnable(GL_TEXTURE_2D);
    huxCheckGlError(__FILE__, __LINE__);
    if (!d->nv12Program->bind()) {
        qCWarning(lcTelvoraCore) << "Cannot bind shader program" << d->nv12Program->log();
        return false;
    }
    d->nv12Program->setUniformValue("Ytex", 0);
    d->nv12Program->setUniformValue("UVtex", 1);
    huxCheckGlError(__FILE__, __LINE__);

    {
        scopedUnpackLayout layout(functions, pitch);
        layout.setRowLength(int(pitch));
        d->uploadPlane(functions, 0, GL_LUMINANCE, size, GL_RED, y);
        // two bytes (U, V) per chroma pixel
        layout.setRowLength(int(pitch / 2));
        d->uploadPlane(functions, 1, GL_RG,
                       QSize((size.width() + 1) / 2, huxNv12Layout::chromaRows(size.height())),
                       GL_RG, uv);
        const GLfloat textureCoordinates[] = { 0.f, 0.f, 0.f, 1.f, 1.f, 1.f, 1.f, 0.f };
        drawQuad(functions, d->nv12Program, textureCoordinates);
    }
    functions->glActiveTexture(GL_TEXTURE0);
    d->nv12Program->release();
    huxCheckGlError(__FILE__, __LINE__);
    return true;
}
