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
 * Repaints continuously while visible; before the first decoded picture it
 * draws nothing and keeps asking the parent for updates. The texture is read
 * with the record's mutex held, so a picture is never drawn while the
 * decoder renders it.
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
    void drawTexture(unsigned int texture);
    void drawStatistics(const QSize &deviceSize);
    huxTelvoraClientWidget *clientWidget() const;

    bool m_firstFrameDrawn = false;
    huxSharedClientTexture *m_sharedTexture = nullptr;
    QScopedPointer<QOpenGLShaderProgram> m_program;
};
