#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QRegion>
#include <QTimer>

class QWidget;
class huxSharedGlTexture;

/*!
 * Keeps the shared texture showing the served window: renders the window
 * into it at the start, and then whenever anything in the window was painted
 * or resized: once the paint is over, at once after a pause, at most every
 * 33 ms while paints keep coming. Only the part of the window painted since
 * the last feed is rendered again (a resize renders it whole). A window that
 * does not change costs nothing.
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
    // A feed once the event under way is handled, or when the interval allows.
    void scheduleFeed();

    QWidget *const m_window;
    huxSharedGlTexture *const m_texture;
    QTimer m_timer; // single shot: the next feed
    QElapsedTimer m_sinceFeed; // invalid before the first feed
    bool m_changed = true;
    QRegion m_painted; // in the window's coordinates, since the last feed
    bool m_following = false; // start() succeeded
    bool m_rendering = false; // rendering the window paints it, which is no change
};
