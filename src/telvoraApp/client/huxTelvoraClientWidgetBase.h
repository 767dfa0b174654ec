#pragma once

#include "telvoraApp_export.h"

#include "IPacket.h"

#include <QRectF>
#include <QScopedPointer>
#include <QWidget>

class InputPacket;
class huxDevicePixelMapping;
class QNativeGestureEvent;
class QTouchEvent;
class huxTelvoraClientWidgetBasePrivate;

/*!
 * Base of the client's session windows. A subclass only draws the newest
 * decoded picture (customRender()) and shows or hides its statistics
 * overlay (toggleStatistics()).
 *
 * The base turns mouse, wheel, key, text input, touch and native gesture
 * events into input packets (sendPacket()), with positions mapped through
 * the content mapping, reports its size in device pixels as window packets,
 * traps the local shortcuts (Ctrl+Shift+F full screen, F1 documentation,
 * Ctrl+F2 statistics), merges repaint requests so that at most one update
 * request is outstanding, keeps the frame rate and connection statistics,
 * shows the notices of viewers joining and leaving the session over the
 * window, and stores and restores the window geometry.
 *
 * GUI thread only.
 */
class TELVORAAPP_EXPORT huxTelvoraClientWidgetBase : public QWidget
{
    Q_OBJECT
public:
    enum ViewMode {
        NewSession = 0,
        JoinedSession = 1, //!< the window follows the size of the served window
    };
    Q_ENUM(ViewMode)

    //! How long a notice stays over the window.
    static constexpr int NoticeDurationMs = 5000;

    explicit huxTelvoraClientWidgetBase(QWidget *parent = nullptr);
    ~huxTelvoraClientWidgetBase() override;

    void readSettings();
    void writeSettings();
    void setViewMode(ViewMode mode);
    ViewMode viewMode() const;

    /*!
     * The whole session in one line: decoded pictures, received data and,
     * once a picture came, the mean frame rate and bandwidth from the first
     * picture until now.
     */
    QString sessionTotalsString() const;

signals:
    void sendPacket(IPacketSharedPointer packet);
    //! Emitted by subclasses when they draw their first picture.
    void renderedFirstFrame();
    //! The window state changed; newVisibility is whether the window is visible.
    void visibilityChanged(bool newVisibility);

public slots:
    /*!
     * The decoder handed a picture over: counts it and, when hasNewPicture()
     * says it differs from the one before, takes it as a picture arriving
     * for the statistics and asks updateObject() for one update.
     */
    void render();
    void raiseToFront();
    void setLatencyStatistic(float millisec);
    void setDecodeTimeStatistic(float millisec);
    void setBacklogStatistic(float avgFrameCount);
    void setBandwidthStatistic(float kiloBitsPerSec);
    //! The decoder handed a picture over (render() counts update requests of any kind).
    void countDecodedFrame();
    //! All bytes received on the video connection so far.
    void setReceivedBytesTotal(qint64 bytes);
    //! Shows the id in the window title; an empty id changes nothing.
    void setSessionID(QString id);
    //! Offset and scale for the positions of outgoing input; null: none.
    void setContentMapping(QRectF mapping);
    /*!
     * Another client joined or left the session (a ViewerPacket::ViewerChange
     * and the clients in the session now, this one included): a notice over
     * the top of the window for NoticeDurationMs, no box to close, naming the
     * viewer's user when the broker gave one ("jdoe joined ..."), shown as
     * plain text whatever it holds. The notice
     * is a window of its own, kept over this one, so that it shows whatever
     * draws the picture (a view may paint past Qt straight into its window);
     * clicks and the wheel on it reach the session as if it were not there.
     * A hidden or minimised window shows none.
     */
    void showViewerChange(int change, int viewerCount, const QString &userName = QString());

    //! Draws the newest picture; called for every update request and paint event.
    virtual void customRender() = 0;
    virtual void toggleFullScreen();
    virtual void toggleStatistics() = 0;
    virtual void showDocumentation();

protected:
    bool event(QEvent *event) override;
    //! Watches updateObject(), when it is another object, for the update requests.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    virtual void touchEvent(QTouchEvent *event);
    virtual void nativeGestureEvent(QNativeGestureEvent *event);
    //! True when the key press is a local shortcut and must not be sent.
    virtual bool trapKeyPressEvent(QKeyEvent *event);
    virtual void restoreAppPosition();
    virtual void storeAppPosition();
    /*!
     * Whether the picture record holds a picture other than the one it held
     * at the last render(); asked once by each render(). A picture the same
     * as the one before is nothing to draw and no answer to an input. Here
     * every picture is new.
     */
    virtual bool hasNewPicture();
    //! The object that receives the update requests; the widget itself here.
    //! Another object's update requests are handled here too (customRender()).
    virtual QObject *updateObject();

    double contentScale() const;
    //! Frames per second over the last 5 s; -1 before the first picture.
    double fpsAverage() const;
    QString statisticsString() const;
    /*!
     * The served window's size, as the subclass took it from the hand-over
     * record. A joined session's window follows it once control is back in
     * the event loop, never at once: a view may report it while it paints.
     */
    void updateContentSize(const QSize &size);
    /*!
     * The subclass's window shows the picture of frame frameId now, drawn
     * from drawStartUs on (huxFrameTimeLog's clock): an input waiting for
     * that picture has its answer on the screen. Called once the window
     * system has the picture, after every drawing of one.
     */
    void pictureShown(quint32 frameId, qint64 drawStartUs);

private:
    //! Maps the packet's positions through the content mapping, then sends it.
    void emitInputPacket(InputPacket *packet);
    //! Sends a packet whose positions are mapped already (devicePixelMapping()).
    void emitPacket(InputPacket *mappedPacket);
    //! Logical positions of this window to the served window's pixels.
    huxDevicePixelMapping devicePixelMapping() const;
    void sendTextAsKeys(const QString &text);
    void updateContentScale(const QSize &windowSize, const QSize &contentSize);
    void scheduleFollowingContentSize();
    void showNotice(const QString &text);
    // Mouse and wheel input on the notice, handled as if this window had it.
    bool forwardNoticeInput(QEvent *event);
    void hideNotice();
    void placeNotice();
    void handleUpdateRequest();

    Q_DECLARE_PRIVATE(huxTelvoraClientWidgetBase)
    QScopedPointer<huxTelvoraClientWidgetBasePrivate> d_ptr;
};
