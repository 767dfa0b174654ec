#pragma once

#include <QObject>
#include <QTimer>

class QWidget;
class huxSharedGlTexture;

/*!
 * Keeps the shared texture showing the served window: renders the window
 * into it at the start, and then at most every 33 ms while anything in the
 * window has been painted or resized since the last time.
 *
 * Lives in the GUI thread; neither the window nor the texture is owned.
 */
class huxWindowTextureFeeder : public QObject
{
    Q_OBJECT
public:
    huxWindowTextureFeeder(QWidget *window, huxSharedGlTexture *texture, QObject *parent = nullptr);

    //! Renders the window once and starts following it; false when the
    //! texture cannot be filled (no OpenGL), and nothing is followed then.
    bool start();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void feedIfChanged();

    QWidget *const m_window;
    huxSharedGlTexture *const m_texture;
    QTimer m_timer;
    bool m_changed = true;
    bool m_rendering = false; // rendering the window paints it, which is no change
};
