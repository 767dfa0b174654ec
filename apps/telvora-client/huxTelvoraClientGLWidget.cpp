#include "huxTelvoraClientGLWidget.h"

#include "huxFrameTimeLog.h"
#include "huxGlErrorCheck.h"
#include "huxSharedClientTexture.h"
#include "huxTelvoraClientWidget.h"
#include "huxWindowSystemSync.h"
#include "telvoraClientProgramLogging.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLPaintDevice>
#include <QOpenGLShaderProgram>
#include <QPainter>

namespace {

// The quad in client memory: position (x, y, z) and texture coordinate (s, t)
// per corner; t = 0, the texture's first row, is the quad's top.
const GLfloat QuadVertices[] = { -1, -1, 0, -1, 1, 0, 1, 1, 0, 1, -1, 0 };
const GLfloat QuadTextureCoordinates[] = { 0, 1, 0, 0, 1, 0, 1, 1 };
const GLubyte QuadIndices[] = { 0, 2, 1, 0, 3, 2 };

const char VertexShader[] = "attribute highp vec4 a_vertex;\n"
                            "attribute highp vec4 a_inputTextureCoordinate;\n"
                            "varying highp vec2 v_textureCoordinate;\n"
                            "void main(void)\n"
                            "{\n"
                            "   gl_Position = a_vertex;\n"
                            "   v_textureCoordinate = a_inputTextureCoordinate.xy;}";
const char FragmentShader[] = "varying highp vec2 v_textureCoordinate;\n"
                              "uniform sampler2D s_texture;\n"
                              "void main() {\n"
                              "    gl_FragColor = texture2D( s_texture, v_textureCoordinate );\n"
                              "}\n";
// On OpenGL ES the Quick Sync decoder uploads its BGRA bytes as RGBA: red and blue swap back here.
const char FragmentShaderEs[] =
    "varying highp vec2 v_textureCoordinate;\n"
    "uniform sampler2D s_texture;\n"
    "void main() {\n"
    "    gl_FragColor = texture2D( s_texture, v_textureCoordinate ).zyxw;\n"
    "}\n";

constexpr int StatisticsMinWidth = 240;
constexpr int StatisticsMinHeight = 50;
constexpr int StatisticsMargin = 2;

#define CHECK_GL() huxCheckGlError(__FILE__, __LINE__)

} // namespace

huxTelvoraClientGLWidget::huxTelvoraClientGLWidget(huxTelvoraClientWidget *parent)
    : QOpenGLWidget(parent)
{
    // The picture is on the screen once the window's composition is swapped
    // and the window system has taken it, not when paintGL() ends: that
    // draws into the widget's framebuffer only.
    connect(this, &QOpenGLWidget::frameSwapped, this, [this] {
        if (!m_pictureDrawn)
            return;
        m_pictureDrawn = false;
        huxWaitForWindowSystem();
        clientWidget()->pictureShown(m_drawnFrameId, m_drawStartUs);
    });
}

huxTelvoraClientGLWidget::~huxTelvoraClientGLWidget()
{
    // the program's OpenGL objects belong to this widget's context
    if (m_program && context()) {
        makeCurrent();
        m_program.reset();
        doneCurrent();
    }
}

void huxTelvoraClientGLWidget::setSharedTexture(huxSharedClientTexture *texture)
{
    m_sharedTexture = texture;
}

huxTelvoraClientWidget *huxTelvoraClientGLWidget::clientWidget() const
{
    return static_cast<huxTelvoraClientWidget *>(parentWidget());
}

void huxTelvoraClientGLWidget::initializeGL()
{
    initializeShaderProgram();
}

void huxTelvoraClientGLWidget::resizeGL(int, int) { }

bool huxTelvoraClientGLWidget::initializeShaderProgram()
{
    m_program.reset(new QOpenGLShaderProgram(this));
    if (!m_program->addShaderFromSourceCode(QOpenGLShader::Vertex, VertexShader)) {
        qCWarning(lcTelvoraClient) << "Cannot add shader";
        return false;
    }
    const bool isEs = QOpenGLContext::currentContext()->isOpenGLES();
    if (!m_program->addShaderFromSourceCode(QOpenGLShader::Fragment,
                                            isEs ? FragmentShaderEs : FragmentShader)) {
        qCWarning(lcTelvoraClient) << "Cannot add shader";
        return false;
    }
    if (!m_program->link()) {
        qCWarning(lcTelvoraClient) << "Cannot link shader";
        return false;
    }
    return true;
}

void huxTelvoraClientGLWidget::paintDefault()
{
    if (!context()) {
        qCWarning(lcTelvoraClient) << "makeCurrent failed, cannot paint.";
        return;
    }
    makeCurrent();
    CHECK_GL();
    if (width() < 0 || height() < 0)
        qCWarning(lcTelvoraClient) << "Invalid size";
}

void huxTelvoraClientGLWidget::paintGL()
{
    if (!isVisible())
        return;
    huxTelvoraClientWidget *parent = clientWidget();

    bool hasPicture = false;
    if (m_sharedTexture) {
        const QMutexLocker lock(&m_sharedTexture->mutex);
        hasPicture =
            m_sharedTexture->textureSize.width() >= 0 && m_sharedTexture->textureSize.height() >= 0;
    }
    if (!hasPicture) {
        // no picture yet: the decoder's first one asks for the next paint
        paintDefault();
        return;
    }

    const qint64 drawStartUs = huxFrameTimeLog::nowUs();
    QOpenGLFunctions *gl = context()->functions();
    if (!gl) {
        qCWarning(lcTelvoraClient) << "OpenGL context has invalid functions.";
        return;
    }
    gl->glClear(GL_COLOR_BUFFER_BIT);
    const QMutexLocker lock(&m_sharedTexture->mutex);
    CHECK_GL();

    // The framebuffer's size: Qt rounds the logical size times the ratio,
    // as the window size the server is told is rounded. Truncated at a
    // fractional ratio it would be a pixel short, and the picture, drawn from
    // the top, a row lower than the input maps to.
    const qreal ratio = qApp->devicePixelRatio();
    const QSize deviceSize(qRound(width() * ratio), qRound(height() * ratio));
    gl->glViewport(0, 0, deviceSize.width(), deviceSize.height());
    gl->glClear(GL_COLOR_BUFFER_BIT);

    const QSize textureSize = m_sharedTexture->textureSize;
    const QSize windowSize = m_sharedTexture->windowSize;
    parent->updateContentSize(
        QSize(qRound(windowSize.width() / ratio), qRound(windowSize.height() / ratio)));
    const double scale = parent->contentScale();
    // the texture from the top-left corner; the window's bottom at the drawn texture's bottom
    gl->glViewport(0, int(deviceSize.height() - windowSize.height() * scale),
                   int(textureSize.width() * scale), int(textureSize.height() * scale));
    // without the shader nothing of this paint is a picture
    if (!drawTexture(m_sharedTexture->texture))
        return;
    m_pictureDrawn = true;
    m_drawnFrameId = m_sharedTexture->frameId;
    m_drawStartUs = drawStartUs;

    if (parent->isShowingStatistics())
        drawStatistics(deviceSize);
    // The window's composition reads this framebuffer in another context,
    // which need not wait for drawing still under way in this one (Mesa's
    // software rasterizer does not): without the wait it may show the
    // picture before, and the new one only with some later composition.
    gl->glFinish();

    if (!m_firstFrameDrawn && textureSize.width() >= 0 && textureSize.height() >= 0) {
        qCDebug(lcTelvoraClient) << "First frame drawn";
        m_firstFrameDrawn = true;
        emit parent->renderedFirstFrame();
    }
}

bool huxTelvoraClientGLWidget::drawTexture(unsigned int texture)
{
    if (!m_program)
        initializeShaderProgram();
    if (!m_program->bind()) {
        // the program stays as it is, so every paint would fail alike
        if (!m_shaderFailureLogged)
            qCWarning(lcTelvoraClient) << "Cannot bind shader";
        m_shaderFailureLogged = true;
        return false;
    }
    QOpenGLFunctions *gl = context()->functions();
    const int vertexLocation = m_program->attributeLocation("a_vertex");
    const int coordinateLocation = m_program->attributeLocation("a_inputTextureCoordinate");
    const int samplerLocation = m_program->uniformLocation("s_texture");
    m_program->enableAttributeArray(vertexLocation);
    m_program->enableAttributeArray(coordinateLocation);
    m_program->setAttributeArray(vertexLocation, GL_FLOAT, QuadVertices, 3);
    m_program->setAttributeArray(coordinateLocation, GL_FLOAT, QuadTextureCoordinates, 2);
    m_program->setUniformValue(samplerLocation, 0);
    CHECK_GL();
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, texture);
    CHECK_GL();
    gl->glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_BYTE, QuadIndices);
    CHECK_GL();
    m_program->disableAttributeArray(vertexLocation);
    m_program->disableAttributeArray(coordinateLocation);
    m_program->release();
    CHECK_GL();
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    CHECK_GL();
    return true;
}

void huxTelvoraClientGLWidget::drawStatistics(const QSize &deviceSize)
{
    QOpenGLPaintDevice device(deviceSize);
    const QString text = clientWidget()->statisticsString();
    QPainter painter(&device);
    painter.setFont(QGuiApplication::font());
    const QRect textBounds = painter.fontMetrics().boundingRect(
        QRect(0, 0, deviceSize.width(), deviceSize.height()), Qt::AlignLeft, text);
    const int boxWidth = qMax(textBounds.width() + 2 * StatisticsMargin, StatisticsMinWidth);
    const int boxHeight = qMax(textBounds.height() + 2 * StatisticsMargin, StatisticsMinHeight);
    const QRect box(deviceSize.width() - boxWidth, deviceSize.height() - 1 - boxHeight, boxWidth,
                    boxHeight);
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    painter.setBrush(QBrush(Qt::white, Qt::SolidPattern));
    painter.drawRect(box);
    painter.setBrush(Qt::NoBrush);
    painter.drawText(
        box.adjusted(StatisticsMargin, StatisticsMargin, -StatisticsMargin, -StatisticsMargin),
        text);
    painter.end();
    CHECK_GL();
}
