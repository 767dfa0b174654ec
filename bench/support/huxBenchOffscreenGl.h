#pragma once

#include <QOffscreenSurface>
#include <QOpenGLContext>

/*!
 * An OpenGL context made current on an offscreen surface of its own in the
 * thread that constructs it, for the benchmarks that grab or draw textures.
 * Without a display (run them under xvfb-run -a) there is none: isReady()
 * is false and those benchmarks end with an error.
 */
class huxBenchOffscreenGl
{
public:
    /*!
     * Before the application object: where no display is set, the offscreen
     * platform, so that the benchmarks without OpenGL still run.
     */
    static void useOffscreenPlatformWithoutDisplay();

    huxBenchOffscreenGl();

    bool isReady() const { return m_ready; }
    QOpenGLContext &context() { return m_context; }

private:
    Q_DISABLE_COPY(huxBenchOffscreenGl)

    QOffscreenSurface m_surface;
    QOpenGLContext m_context;
    bool m_ready = false;
};
