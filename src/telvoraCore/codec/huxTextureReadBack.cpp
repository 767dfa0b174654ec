#include "huxTextureReadBack_p.h"

#include "huxGlErrorCheck.h"
#include "telvoraCoreLogging.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QSysInfo>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#ifndef GL_EXTERNAL_VIRTUAL_MEMORY_BUFFER_AMD
#define GL_EXTERNAL_VIRTUAL_MEMORY_BUFFER_AMD 0x9160
#endif
#ifndef GL_PACK_INVERT_MESA
#define GL_PACK_INVERT_MESA 0x8758
#endif

namespace {

constexpr int BytesPerTexel = 4;

} // namespace

/*
 * Memory of a picture the driver writes into. Two owners hold it: the
 * picture's QImage (every copy of it) and the driver's buffer object over
 * it. Whichever lets go last frees it, so that it is neither freed while
 * the driver may still write into it nor while a picture shows it. A buffer
 * object that cannot be deleted (no context) keeps its memory for good.
 */
struct huxTextureReadBack::PinnedMemory
{
    uchar *bytes = nullptr;
    std::atomic<int> owners { 2 };

    static void letGo(void *memory)
    {
        auto *pinned = static_cast<PinnedMemory *>(memory);
        if (pinned->owners.fetch_sub(1) == 1) {
            std::free(pinned->bytes);
            delete pinned;
        }
    }
};

huxTextureReadBack::huxTextureReadBack()
    : m_packBuffer(QOpenGLBuffer::PixelPackBuffer)
{
    m_packBuffer.setUsagePattern(QOpenGLBuffer::StreamRead);
}

huxTextureReadBack::~huxTextureReadBack()
{
    release();
}

void huxTextureReadBack::release()
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    const bool ours = m_context && context
        && (context == m_context || QOpenGLContext::areSharing(context, m_context));
    auto *extra = ours ? context->extraFunctions() : nullptr;
    if (m_fence && extra)
        extra->glDeleteSync(static_cast<GLsync>(m_fence));
    m_fence = nullptr;
    for (Picture &picture : m_pictures) {
        if (!ours && picture.buffer)
            picture.buffer = 0; // left to the context, with its memory
        dropPicture(&picture);
    }
    m_pictures.clear();
    // A framebuffer is not shared: it goes with its context when that is not current.
    if (m_framebuffer && context == m_context)
        context->functions()->glDeleteFramebuffers(1, &m_framebuffer);
    m_framebuffer = 0;
    m_context = nullptr;
    // Qt deletes the pack buffer in any context of its group
    m_packBuffer.destroy();
    m_region = QSize();
    m_current = -1;
    m_ready = false;
}

void huxTextureReadBack::dropPicture(Picture *picture)
{
    if (picture->memory) {
        if (picture->buffer) {
            QOpenGLContext::currentContext()->functions()->glDeleteBuffers(1, &picture->buffer);
            PinnedMemory::letGo(picture->memory);
        }
        // a buffer left to its context keeps the memory (its owner never lets go)
    }
    picture->buffer = 0;
    picture->memory = nullptr;
    picture->image = QImage(); // the last copy of it lets go of the memory
}

bool huxTextureReadBack::prepareObjects(QOpenGLContext *context)
{
    if (m_context && m_context != context)
        release(); // another context's objects are of no use here
    if (!m_context) {
        m_context = context;
        const auto version = context->format().version();
        const bool desktop = !context->isOpenGLES();
        // queries of OpenGL ES 2 and 3, in desktop OpenGL from 4.1 and 3.2 on
        m_canAskLayout = !desktop || version >= qMakePair(4, 1)
            || context->hasExtension(QByteArrayLiteral("GL_ARB_ES2_compatibility"));
        m_canFence = (!desktop && version >= qMakePair(3, 0))
            || (desktop && version >= qMakePair(3, 2))
            || context->hasExtension(QByteArrayLiteral("GL_ARB_sync"));
        m_canPin = context->hasExtension(QByteArrayLiteral("GL_AMD_pinned_memory"));
        m_canInvert = context->hasExtension(QByteArrayLiteral("GL_MESA_pack_invert"));
    }
    if (!m_framebuffer)
        context->functions()->glGenFramebuffers(1, &m_framebuffer);
    return m_framebuffer != 0;
}

huxTextureReadBack::Layout huxTextureReadBack::nativeLayout(QOpenGLContext *context) const
{
    // 32-bit words in the order of QImage::Format_ARGB32 on any byte order
    const Layout words { GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, QImage::Format_ARGB32 };
    if (!m_canAskLayout)
        return words;
    QOpenGLFunctions *functions = context->functions();
    GLint format = 0;
    GLint type = 0;
    functions->glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &format);
    functions->glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE, &type);
    if (format == GL_RGBA && type == GL_UNSIGNED_BYTE)
        return { GL_RGBA, GL_UNSIGNED_BYTE, QImage::Format_RGBA8888 };
    // B, G, R, A bytes are those words where the low byte comes first
    if (format == GL_BGRA && type == GL_UNSIGNED_BYTE
        && QSysInfo::ByteOrder == QSysInfo::LittleEndian)
        return { GL_BGRA, GL_UNSIGNED_BYTE, QImage::Format_ARGB32 };
    return words;
}

void huxTextureReadBack::forget()
{
    m_region = QSize();
    m_ready = false;
    m_current = -1;
}

bool huxTextureReadBack::start(unsigned int texture, const QSize &region, const QSize &pictureSize,
                               bool upsideDown)
{
    forget();
    QOpenGLContext *context = QOpenGLContext::currentContext();
    if (!context) {
        qCWarning(lcTelvoraCore) << "OpenGL context not valid.";
        return false;
    }
    if (region.isEmpty() || region.width() > pictureSize.width()
        || region.height() > pictureSize.height()) {
        qCWarning(lcTelvoraCore) << "Cannot read a texture region of" << region
                                 << "into a picture of" << pictureSize;
        return false;
    }
    if (!prepareObjects(context)) {
        qCWarning(lcTelvoraCore) << "Cannot make the objects to read a texture back";
        return false;
    }
    if (m_fence) {
        context->extraFunctions()->glDeleteSync(static_cast<GLsync>(m_fence));
        m_fence = nullptr;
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
        m_layout = nativeLayout(context);
        m_region = region;
        m_pictureSize = pictureSize;
        m_upsideDown = upsideDown;
        functions->glPixelStorei(GL_PACK_ALIGNMENT, BytesPerTexel); // rows of whole texels
        const bool intoPicture = m_pinnedAllowed && m_canPin && (!upsideDown || m_canInvert);
        const int index = intoPicture ? freePicture(pictureSize, m_layout.pictureFormat, true) : -1;
        queued = index >= 0 ? queueIntoPicture(index) : queueIntoPackBuffer();
        if (!queued)
            m_region = QSize();
    }
    // Without the attachment the framebuffer holds no reference that would
    // keep a texture the host deletes alive; the copy queued keeps its own.
    functions->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    functions->glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previousFramebuffer));
    return queued;
}

int huxTextureReadBack::freePicture(const QSize &size, QImage::Format format, bool pinned)
{
    int reusable = -1;
    for (int i = 0; i < int(m_pictures.size()); ++i) {
        Picture &picture = m_pictures[std::size_t(i)];
        if (!picture.image.isNull() && !picture.image.isDetached())
            continue; // held by a caller: stays as it is
        if (picture.image.size() == size && picture.image.format() == format
            && (picture.memory != nullptr) == pinned)
            return i;
        reusable = i;
    }
    if (reusable < 0) {
        m_pictures.emplace_back();
        reusable = int(m_pictures.size()) - 1;
    }
    Picture &picture = m_pictures[std::size_t(reusable)];
    dropPicture(&picture);
    if (pinned) {
        if (makePinnedPicture(&picture, size, format))
            return reusable;
        qCDebug(lcTelvoraCore) << "The driver cannot write into pictures; copying them";
        m_canPin = false;
        return -1;
    }
    picture.image = QImage(size, format);
    return picture.image.isNull() ? -1 : reusable;
}

bool huxTextureReadBack::makePinnedPicture(Picture *picture, const QSize &size,
                                           QImage::Format format)
{
    // the driver takes whole pages of memory
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    const qsizetype bytesPerLine = qsizetype(size.width()) * BytesPerTexel;
    const std::size_t bytes = std::size_t(bytesPerLine) * std::size_t(size.height());
    const std::size_t pages = (bytes + page - 1) / page * page;
    auto *memory = new PinnedMemory;
    memory->bytes = static_cast<uchar *>(std::aligned_alloc(page, pages));
    if (!memory->bytes) {
        delete memory;
        return false;
    }
    picture->image = QImage(memory->bytes, size.width(), size.height(), bytesPerLine, format,
                            &PinnedMemory::letGo, memory);
    picture->memory = memory;
    QOpenGLFunctions *functions = m_context->functions();
    huxCheckGlError(__FILE__, __LINE__);
    functions->glGenBuffers(1, &picture->buffer);
    functions->glBindBuffer(GL_EXTERNAL_VIRTUAL_MEMORY_BUFFER_AMD, picture->buffer);
    functions->glBufferData(GL_EXTERNAL_VIRTUAL_MEMORY_BUFFER_AMD, GLsizeiptr(pages), memory->bytes,
                            GL_STREAM_READ);
    functions->glBindBuffer(GL_EXTERNAL_VIRTUAL_MEMORY_BUFFER_AMD, 0);
    if (functions->glGetError() == GL_NO_ERROR && picture->buffer)
        return true;
    dropPicture(picture);
    return false;
}

void huxTextureReadBack::clearMargins(uchar *pixels, qsizetype bytesPerLine, int height) const
{
    const std::size_t rowBytes = std::size_t(m_region.width()) * BytesPerTexel;
    const std::size_t lineBytes = std::size_t(bytesPerLine);
    for (int line = 0; line < height; ++line) {
        uchar *target = pixels + std::size_t(line) * lineBytes;
        const int row = m_upsideDown ? height - 1 - line : line;
        if (row >= m_region.height())
            std::memset(target, 0, lineBytes);
        else if (lineBytes > rowBytes)
            std::memset(target + rowBytes, 0, lineBytes - rowBytes);
    }
}

bool huxTextureReadBack::queueIntoPicture(int index)
{
    Picture &picture = m_pictures[std::size_t(index)];
    // nobody holds the picture, and the driver writes none of these pixels
    clearMargins(picture.memory->bytes, picture.image.bytesPerLine(), picture.image.height());
    QOpenGLFunctions *functions = m_context->functions();
    const int rowLength = int(picture.image.bytesPerLine() / BytesPerTexel);
    // Upside down the driver writes the region's top row first: at the
    // first row below the margin, so that the last texture row lands there
    // and texture row 0 on the picture's last row.
    const int rowsAbove = m_upsideDown ? m_pictureSize.height() - m_region.height() : 0;
    const std::size_t offset = std::size_t(rowsAbove) * std::size_t(picture.image.bytesPerLine());
    functions->glBindBuffer(GL_PIXEL_PACK_BUFFER, picture.buffer);
    functions->glPixelStorei(GL_PACK_ROW_LENGTH, rowLength);
    if (m_upsideDown)
        functions->glPixelStorei(GL_PACK_INVERT_MESA, GL_TRUE);
    functions->glReadPixels(0, 0, m_region.width(), m_region.height(), m_layout.format,
                            m_layout.type, reinterpret_cast<void *>(offset));
    if (m_upsideDown)
        functions->glPixelStorei(GL_PACK_INVERT_MESA, GL_FALSE);
    functions->glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    functions->glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    if (m_canFence)
        m_fence = m_context->extraFunctions()->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (!huxCheckGlError(__FILE__, __LINE__))
        return false;
    m_current = index;
    return true;
}

bool huxTextureReadBack::queueIntoPackBuffer()
{
    if (!m_packBuffer.isCreated() && !m_packBuffer.create()) {
        qCWarning(lcTelvoraCore) << "Cannot make a buffer to read a texture back";
        return false;
    }
    const int bytes = m_region.width() * m_region.height() * BytesPerTexel;
    m_packBuffer.bind();
    if (m_packBuffer.size() != bytes)
        m_packBuffer.allocate(bytes);
    // into the bound pack buffer: queued, not waited for
    m_context->functions()->glReadPixels(0, 0, m_region.width(), m_region.height(), m_layout.format,
                                         m_layout.type, nullptr);
    m_packBuffer.release();
    return huxCheckGlError(__FILE__, __LINE__);
}

bool huxTextureReadBack::waitForCopy()
{
    if (!m_fence) {
        m_context->functions()->glFinish();
        return true;
    }
    QOpenGLExtraFunctions *extra = m_context->extraFunctions();
    constexpr GLuint64 NsPerMs = 1000000;
    const GLenum waited =
        extra->glClientWaitSync(static_cast<GLsync>(m_fence), GL_SYNC_FLUSH_COMMANDS_BIT,
                                GLuint64(PictureWaitMs) * NsPerMs);
    extra->glDeleteSync(static_cast<GLsync>(m_fence));
    m_fence = nullptr;
    if (waited == GL_ALREADY_SIGNALED || waited == GL_CONDITION_SATISFIED)
        return true;
    qCWarning(lcTelvoraCore) << "The texture read back did not come within" << PictureWaitMs
                             << "ms";
    return false;
}

bool huxTextureReadBack::copyFromPackBuffer(int index)
{
    QImage &picture = m_pictures[std::size_t(index)].image;
    m_packBuffer.bind();
    // waits for the copy, if it is still under way
    const auto *texels = static_cast<const uchar *>(m_packBuffer.map(QOpenGLBuffer::ReadOnly));
    if (!texels) {
        m_packBuffer.release();
        qCWarning(lcTelvoraCore) << "Cannot map the texture read back";
        return false;
    }
    uchar *const pixels = picture.bits(); // nobody else holds it: no copy
    const qsizetype bytesPerLine = picture.bytesPerLine();
    clearMargins(pixels, bytesPerLine, picture.height());
    const std::size_t rowBytes = std::size_t(m_region.width()) * BytesPerTexel;
    for (int row = 0; row < m_region.height(); ++row) {
        const int line = m_upsideDown ? picture.height() - 1 - row : row;
        std::memcpy(pixels + std::size_t(line) * std::size_t(bytesPerLine),
                    texels + std::size_t(row) * rowBytes, rowBytes);
    }
    const bool unmapped = m_packBuffer.unmap();
    m_packBuffer.release();
    if (!unmapped)
        qCWarning(lcTelvoraCore) << "The texture read back was lost while mapped";
    return unmapped;
}

QImage huxTextureReadBack::picture()
{
    if (m_ready)
        return m_pictures[std::size_t(m_current)].image;
    if (m_region.isEmpty()) {
        qCWarning(lcTelvoraCore) << "No texture read back";
        return QImage();
    }
    if (QOpenGLContext::currentContext() != m_context) {
        qCWarning(lcTelvoraCore) << "The texture read back needs the context it was read in";
        return QImage();
    }
    if (m_current >= 0) {
        if (!waitForCopy())
            return QImage();
    } else {
        const int index = freePicture(m_pictureSize, m_layout.pictureFormat, false);
        if (index < 0 || !copyFromPackBuffer(index))
            return QImage();
        m_current = index;
    }
    m_ready = true;
    return m_pictures[std::size_t(m_current)].image;
}
