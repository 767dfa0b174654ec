#pragma once

#include <QOpenGLWidget>
#include <QScopedPointer>

class QOpenGLShaderProgram;
struct huxSharedClientTexture;
class huxTelvoraClientWidget;

/*!
 * The OpenGL child of huxTelvoraClientWidget. Draws the shared client
 * texture as a quad from the widget's top-left corner at the parent's content
 * scale, the served window's bottom edge at the drawn texture's bottom, and
 * the statistics box in the bottom-right corner when the parent shows it.
 *
 * Paints only when asked: for a new picture (the parent's customRender()),
 * a resize or an expose; a still picture costs nothing. Before the first
 * decoded picture it draws nothing. When the shader program cannot be bound
 * it draws nothing either, says so once and reports no first frame. The
 * texture is read with the record's mutex held, so a picture is never drawn
 * while the decoder renders it.
 *
 * GUI thread only; every OpenGL call runs in the widget's own context.
 */
class huxTelvoraClientGLWidget : public QOpenGLWidget
{
    Q_OBJECT
public:
    explicit huxTelvoraClientGLWidget(huxTelvoraClientWidget *parent);
    ~huxTelvoraClientGLWidget() override;

    //! Not owned; null until set.
    void setSharedTexture(huxSharedClientTexture *texture);

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;

private:
    bool initializeShaderProgram();
    void paintDefault();
    //! False when the shader program cannot be bound: nothing drawn.
    bool drawTexture(unsigned int texture);
    void drawStatistics(const QSize &deviceSize);
    huxTelvoraClientWidget *clientWidget() const;

    bool m_firstFrameDrawn = false;
    bool m_shaderFailureLogged = false;
    // the picture the last paint drew, shown once the window is swapped
    bool m_pictureDrawn = false;
    quint32 m_drawnFrameId = 0;
    qint64 m_drawStartUs = 0;
    huxSharedClientTexture *m_sharedTexture = nullptr;
    QScopedPointer<QOpenGLShaderProgram> m_program;
};
