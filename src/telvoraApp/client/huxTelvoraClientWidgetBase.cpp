#include "huxTelvoraClientWidgetBase.h"
#include "huxTelvoraClientWidgetBase_p.h"

#include "GesturePacket.h"
#include "KeyboardPacket.h"
#include "MousePacket.h"
#include "TouchPacket.h"
#include "ViewerPacket.h"
#include "WheelPacket.h"
#include "WindowPacket.h"
#include "huxDesktopWidget.h"
#include "huxDevicePixelMapping.h"
#include "huxDocumentationPaths.h"
#include "huxFrameTimeLog.h"
#include "huxLogText.h"
#include "huxSettingValueAs.h"
#include "huxSettings.h"
#include "huxSettingsManager.h"
#include "huxTelvoraKeyboardHelper.h"
#include "telvoraAppLogging.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

namespace {

// The statistics look back this far for the frame rate.
constexpr qint64 FpsWindowMs = 5000;
// The share of the available area a window takes that was given no size.
constexpr double DefaultWindowShare = 0.7;
// The notice's distance from the window's top edge and its text's from its border.
constexpr int NoticeTopMargin = 12;
constexpr int NoticeTextMargin = 8;
// the longest user name a notice shows, in characters
constexpr int NoticeNameLength = 64;

// The modifiers byte of an input packet holds Qt's modifier bits 24 to 31.
unsigned char packetModifiers(Qt::KeyboardModifiers modifiers)
{
    return static_cast<unsigned char>(int(modifiers) >> 24);
}

qreal applicationPixelRatio()
{
    return qApp->devicePixelRatio();
}

// A key that only changes what other keys mean: the served window shows no answer to it.
bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return true;
    default:
        return false;
    }
}

} // namespace

huxTelvoraClientWidgetBasePrivate::huxTelvoraClientWidgetBasePrivate(huxTelvoraClientWidgetBase *q)
    : q_ptr(q)
{
    frameTimer.start();
}

void huxTelvoraClientWidgetBasePrivate::updateSessionTitle()
{
    if (sessionId.isEmpty())
        return;
    QString title;
    if (viewMode != huxTelvoraClientWidgetBase::JoinedSession)
        title = huxTelvoraClientWidgetBase::tr("Session ID - %1").arg(sessionId);
    else if (!contentSize.isValid())
        title = huxTelvoraClientWidgetBase::tr(
                    "Session ID - %1 (joined: the window keeps the shared session's size)")
                    .arg(sessionId);
    else
        title = huxTelvoraClientWidgetBase::tr(
                    "Session ID - %1 (joined: the window keeps the shared session's size, %2 x "
                    "%3)")
                    .arg(sessionId)
                    .arg(contentSize.width())
                    .arg(contentSize.height());
    q_ptr->setWindowTitle(title);
}

huxTelvoraClientWidgetBase::huxTelvoraClientWidgetBase(QWidget *parent)
    : QWidget(parent)
    , d_ptr(new huxTelvoraClientWidgetBasePrivate(this))
{
    setAttribute(Qt::WA_AcceptTouchEvents);
    setAttribute(Qt::WA_InputMethodEnabled);
}

huxTelvoraClientWidgetBase::~huxTelvoraClientWidgetBase() = default;

void huxTelvoraClientWidgetBase::readSettings()
{
    restoreAppPosition();
}

void huxTelvoraClientWidgetBase::writeSettings()
{
    storeAppPosition();
}

void huxTelvoraClientWidgetBase::setViewMode(ViewMode mode)
{
    Q_D(huxTelvoraClientWidgetBase);
    d->viewMode = mode;
    d->updateSessionTitle();
}

huxTelvoraClientWidgetBase::ViewMode huxTelvoraClientWidgetBase::viewMode() const
{
    Q_D(const huxTelvoraClientWidgetBase);
    return d->viewMode;
}

void huxTelvoraClientWidgetBase::render()
{
    Q_D(huxTelvoraClientWidgetBase);
    d->frameTimes.append(d->frameTimer.elapsed());
    while (d->frameTimes.size() > huxTelvoraClientWidgetBasePrivate::MaxFrameTimes)
        d->frameTimes.removeFirst();
    if (!hasNewPicture())
        return;
    d->inputToPicture.pictureArrived(d->frameTimes.constLast());

    // pictures that come faster than the window paints are merged into one update
    if (d->updatePending)
        return;
    QObject *target = updateObject();
    if (!target)
        return;
    // another object's update requests clear the flag here, as the widget's own do
    if (target != this && target != d->watchedUpdateObject) {
        if (d->watchedUpdateObject)
            d->watchedUpdateObject->removeEventFilter(this);
        target->installEventFilter(this);
        d->watchedUpdateObject = target;
    }
    d->updatePending = true;
    QCoreApplication::postEvent(target, new QEvent(QEvent::UpdateRequest));
}

void huxTelvoraClientWidgetBase::handleUpdateRequest()
{
    Q_D(huxTelvoraClientWidgetBase);
    d->updatePending = false;
    customRender();
}

bool huxTelvoraClientWidgetBase::eventFilter(QObject *watched, QEvent *event)
{
    Q_D(huxTelvoraClientWidgetBase);
    if (watched == d->watchedUpdateObject && event->type() == QEvent::UpdateRequest) {
        // consumed: customRender() schedules the paint, once
        handleUpdateRequest();
        return true;
    }
    if (d->notice && watched == d->notice && forwardNoticeInput(event))
        return true;
    return QWidget::eventFilter(watched, event);
}

bool huxTelvoraClientWidgetBase::forwardNoticeInput(QEvent *event)
{
    Q_D(huxTelvoraClientWidgetBase);
    // where the notice's positions lie in this window
    const QPointF offset = d->notice->mapToGlobal(QPoint(0, 0)) - mapToGlobal(QPoint(0, 0));
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        QMouseEvent forwarded(mouse->type(), mouse->localPos() + offset,
                              mouse->windowPos() + offset, mouse->screenPos(), mouse->button(),
                              mouse->buttons(), mouse->modifiers(), mouse->source());
        forwarded.setTimestamp(mouse->timestamp());
        QCoreApplication::sendEvent(this, &forwarded);
        return true;
    }
    case QEvent::Wheel: {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        QWheelEvent forwarded(wheel->position() + offset, wheel->globalPosition(),
                              wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(),
                              wheel->modifiers(), wheel->phase(), wheel->inverted(),
                              wheel->source());
        forwarded.setTimestamp(wheel->timestamp());
        QCoreApplication::sendEvent(this, &forwarded);
        return true;
    }
    default:
        return false;
    }
}

void huxTelvoraClientWidgetBase::raiseToFront()
{
    huxDesktopWidget::raiseWidget(this);
}

void huxTelvoraClientWidgetBase::setLatencyStatistic(float millisec)
{
    Q_D(huxTelvoraClientWidgetBase);
    d->latencyStat = millisec;
}

void huxTelvoraClientWidgetBase::setDecodeTimeStatistic(float millisec)
{
    Q_D(huxTelvoraClientWidgetBase);
    d->decodeTimeStat = millisec;
}

void huxTelvoraClientWidgetBase::setBacklogStatistic(float avgFrameCount)
{
    Q_D(huxTelvoraClientWidgetBase);
    d->backlogStat = avgFrameCount;
}

void huxTelvoraClientWidgetBase::setBandwidthStatistic(float kiloBitsPerSec)
{
    Q_D(huxTelvoraClientWidgetBase);
    d->bandwidthStat = kiloBitsPerSec;
}

void huxTelvoraClientWidgetBase::countDecodedFrame()
{
    Q_D(huxTelvoraClientWidgetBase);
    if (d->decodedFrames++ == 0)
        d->firstDecodedFrameMs = d->frameTimer.elapsed();
}

void huxTelvoraClientWidgetBase::setReceivedBytesTotal(qint64 bytes)
{
    Q_D(huxTelvoraClientWidgetBase);
    d->receivedBytes = bytes;
}

void huxTelvoraClientWidgetBase::setSessionID(QString id)
{
    Q_D(huxTelvoraClientWidgetBase);
    if (id.isEmpty())
        return;
    d->sessionId = id;
    d->updateSessionTitle();
}

void huxTelvoraClientWidgetBase::setContentMapping(QRectF mapping)
{
    Q_D(huxTelvoraClientWidgetBase);
    d->contentMapping = mapping;
}

void huxTelvoraClientWidgetBase::showViewerChange(int change, int viewerCount,
                                                  const QString &userName)
{
    // a name of many characters (or of odd ones) must not cover the picture
    const QString name = userName.simplified().left(NoticeNameLength);
    QString text;
    switch (change) {
    case ViewerPacket::ViewerJoined:
        text = name.isEmpty()
            ? tr("A viewer joined this session (%1 watching)").arg(viewerCount)
            : tr("%1 joined this session (%2 watching)").arg(name).arg(viewerCount);
        break;
    case ViewerPacket::ViewerLeft:
        text = name.isEmpty() ? tr("A viewer left this session (%1 watching)").arg(viewerCount)
                              : tr("%1 left this session (%2 watching)").arg(name).arg(viewerCount);
        break;
    default:
        qCDebug(lcTelvoraApp) << "Unknown viewer change" << change;
        return;
    }
    // the name in it is the broker's: quoted and escaped as every outside text
    qCInfo(lcTelvoraApp).noquote() << "Viewer notice:" << huxLogText::quoted(text);
    showNotice(text);
}

void huxTelvoraClientWidgetBase::showNotice(const QString &text)
{
    Q_D(huxTelvoraClientWidgetBase);
    if (!isVisible() || isMinimized())
        return;
    if (!d->notice) {
        // A window of its own, as a tool tip is: a view that paints straight
        // into its native window would paint over a child widget. It takes
        // no focus; the mouse input it gets goes on to the session under it
        // (eventFilter()), since not every window system lets it through.
        d->notice = new QLabel(this,
                               Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput
                                   | Qt::WindowDoesNotAcceptFocus);
        d->notice->setObjectName(QStringLiteral("viewerNotice"));
        // a user name is shown as it is, never read as markup
        d->notice->setTextFormat(Qt::PlainText);
        d->notice->setAttribute(Qt::WA_ShowWithoutActivating);
        d->notice->setMouseTracking(true);
        d->notice->installEventFilter(this);
        d->notice->setForegroundRole(QPalette::ToolTipText);
        d->notice->setBackgroundRole(QPalette::ToolTipBase);
        d->notice->setAutoFillBackground(true);
        d->notice->setFrameStyle(QFrame::Box | QFrame::Plain);
        d->notice->setMargin(NoticeTextMargin);
        d->noticeTimer = new QTimer(this);
        d->noticeTimer->setSingleShot(true);
        d->noticeTimer->setInterval(NoticeDurationMs);
        connect(d->noticeTimer, &QTimer::timeout, this, &huxTelvoraClientWidgetBase::hideNotice);
    }
    d->notice->setText(text);
    d->notice->adjustSize();
    placeNotice();
    d->notice->show();
    d->notice->raise();
    // a newer notice replaces the one shown and gets the whole time
    d->noticeTimer->start();
}

void huxTelvoraClientWidgetBase::hideNotice()
{
    Q_D(huxTelvoraClientWidgetBase);
    if (d->notice)
        d->notice->hide();
    if (d->noticeTimer)
        d->noticeTimer->stop();
}

void huxTelvoraClientWidgetBase::placeNotice()
{
    Q_D(huxTelvoraClientWidgetBase);
    if (!d->notice)
        return;
    // centred at the top of the window, inside it
    const QPoint topCentre((width() - d->notice->width()) / 2, NoticeTopMargin);
    d->notice->move(mapToGlobal(topCentre));
}

void huxTelvoraClientWidgetBase::toggleFullScreen()
{
    if (!isVisible()) {
        setWindowState(windowState() == Qt::WindowFullScreen ? Qt::WindowNoState
                                                             : Qt::WindowFullScreen);
        return;
    }
    if (isFullScreen())
        showNormal();
    else
        showFullScreen();
}

void huxTelvoraClientWidgetBase::showDocumentation()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(hux::telvoraStreamingDocumentationFilePath()));
}

bool huxTelvoraClientWidgetBase::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::UpdateRequest:
        // Qt also asks a top-level widget this way to bring its backing store
        // up to date; without it the window would never paint. With another
        // update object that is all it is: answering it with customRender()
        // would ask for the next one, without end.
        if (updateObject() == this)
            handleUpdateRequest();
        QWidget::event(event);
        return true;
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        touchEvent(static_cast<QTouchEvent *>(event));
        // QWidget's own handling would ignore the sequence, and Qt would then
        // send no more of it here
        return event->isAccepted() || QWidget::event(event);
    case QEvent::NativeGesture:
        nativeGestureEvent(static_cast<QNativeGestureEvent *>(event));
        return true;
    default:
        return QWidget::event(event);
    }
}

void huxTelvoraClientWidgetBase::mousePressEvent(QMouseEvent *event)
{
    Q_D(huxTelvoraClientWidgetBase);
    d->lastPressPos = event->pos();
    d->inputToPicture.inputSent(d->frameTimer.elapsed());
    emitPacket(devicePixelMapping().mousePacket(*event));
}

void huxTelvoraClientWidgetBase::mouseReleaseEvent(QMouseEvent *event)
{
    emitPacket(devicePixelMapping().mousePacket(*event));
}

void huxTelvoraClientWidgetBase::mouseDoubleClickEvent(QMouseEvent *event)
{
    Q_D(huxTelvoraClientWidgetBase);
    d->lastPressPos = event->pos();
    d->inputToPicture.inputSent(d->frameTimer.elapsed());
    emitPacket(devicePixelMapping().mousePacket(*event));
}

void huxTelvoraClientWidgetBase::mouseMoveEvent(QMouseEvent *event)
{
    emitPacket(devicePixelMapping().mousePacket(*event));
}

void huxTelvoraClientWidgetBase::wheelEvent(QWheelEvent *event)
{
    Q_D(huxTelvoraClientWidgetBase);
    d->inputToPicture.inputSent(d->frameTimer.elapsed());
    // the server scrolls what lies under the position: mapped as a click is
    emitPacket(devicePixelMapping().wheelPacket(*event));
}

void huxTelvoraClientWidgetBase::keyPressEvent(QKeyEvent *event)
{
    Q_D(huxTelvoraClientWidgetBase);
    if (trapKeyPressEvent(event))
        return;
    // a held key's repeats and a modifier alone get no answer of their own
    if (!event->isAutoRepeat() && !isModifierKey(event->key()))
        d->inputToPicture.inputSent(d->frameTimer.elapsed());
    emitInputPacket(new KeyboardPacket(event));
}

void huxTelvoraClientWidgetBase::keyReleaseEvent(QKeyEvent *event)
{
    emitInputPacket(new KeyboardPacket(event));
}

void huxTelvoraClientWidgetBase::paintEvent(QPaintEvent *)
{
    customRender();
}

void huxTelvoraClientWidgetBase::resizeEvent(QResizeEvent *event)
{
    Q_D(huxTelvoraClientWidgetBase);
    if (event)
        QWidget::resizeEvent(event);
    placeNotice();
    const QSize logicalSize = event ? event->size() : size();
    const qreal ratio = applicationPixelRatio();
    const QSize deviceSize(qRound(logicalSize.width() * ratio),
                           qRound(logicalSize.height() * ratio));
    if (deviceSize == d->lastWindowSize)
        return;

    auto *packet = new WindowPacket;
    packet->setWindowSize(deviceSize);
    emit sendPacket(IPacketSharedPointer(packet));
    d->lastWindowSize = deviceSize;
    updateContentScale(deviceSize, d->contentSize);
}

void huxTelvoraClientWidgetBase::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    placeNotice();
}

void huxTelvoraClientWidgetBase::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // a child window is not hidden with its parent
    hideNotice();
}

void huxTelvoraClientWidgetBase::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange) {
        if (isMinimized())
            hideNotice();
        else
            placeNotice();
        emit visibilityChanged(isVisible());
    }
}

void huxTelvoraClientWidgetBase::inputMethodEvent(QInputMethodEvent *event)
{
    if (!event) {
        qCWarning(lcTelvoraApp) << "Bad QInputMethodEvent";
        return;
    }
    sendTextAsKeys(event->commitString());
    event->accept();
}

QVariant huxTelvoraClientWidgetBase::inputMethodQuery(Qt::InputMethodQuery query) const
{
    Q_D(const huxTelvoraClientWidgetBase);
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        return QRect(d->lastPressPos - QPoint(20, 20), QSize(200, 40));
    default:
        return QWidget::inputMethodQuery(query);
    }
}

void huxTelvoraClientWidgetBase::touchEvent(QTouchEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        emitPacket(devicePixelMapping().touchPacket(*event));
        event->accept();
        break;
    default:
        event->ignore();
        break;
    }
}

void huxTelvoraClientWidgetBase::nativeGestureEvent(QNativeGestureEvent *event)
{
    emitInputPacket(new GesturePacket(event));
    event->accept();
}

bool huxTelvoraClientWidgetBase::trapKeyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const Qt::KeyboardModifiers shiftControl = Qt::ShiftModifier | Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_F:
        if ((modifiers & shiftControl) != shiftControl)
            return false;
        toggleFullScreen();
        return true;
    case Qt::Key_F1:
        // the server gets the key as well
        showDocumentation();
        return false;
    case Qt::Key_F2:
        if (modifiers != Qt::ControlModifier)
            return false;
        toggleStatistics();
        return true;
    default:
        return false;
    }
}

void huxTelvoraClientWidgetBase::restoreAppPosition()
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // A window larger than its session would show black beside the picture:
    // by default the window keeps the size it was given (the client program
    // gives it the session's), and one given none takes what the client asks
    // for by default, 0.7 of the screen.
    QSize size = testAttribute(Qt::WA_Resized)
        ? this->size()
        : QSize(int(available.width() * DefaultWindowShare),
                int(available.height() * DefaultWindowShare));
    QPoint position(available.x() + available.width() / 2 - size.width() / 2,
                    available.y() + available.height() / 2 - size.height() / 2);

    huxSettingsManager *settings = huxSettingsManager::instance();
    bool hasStoredPosition = false;
    const QPoint storedPosition = settingValueAs<QPoint>(
        settings->value(huxSettings::Application::pos, true), &hasStoredPosition);
    if (hasStoredPosition)
        position = storedPosition;
    const QSize storedSize = settings->value(huxSettings::Application::size, true).toSize();
    if (storedSize.isValid())
        size = storedSize;
    resize(size);
    move(position);
}

void huxTelvoraClientWidgetBase::storeAppPosition()
{
    huxSettingsManager *settings = huxSettingsManager::instance();
    settings->setValue(huxSettings::Application::pos, pos(), true);
    settings->setValue(huxSettings::Application::size, size(), true);
    settings->setValue(huxSettings::Application::wasFullScreen,
                       windowState() == Qt::WindowFullScreen, true);
}

bool huxTelvoraClientWidgetBase::hasNewPicture()
{
    return true;
}

QObject *huxTelvoraClientWidgetBase::updateObject()
{
    return this;
}

double huxTelvoraClientWidgetBase::contentScale() const
{
    Q_D(const huxTelvoraClientWidgetBase);
    return d->contentScale;
}

double huxTelvoraClientWidgetBase::fpsAverage() const
{
    Q_D(const huxTelvoraClientWidgetBase);
    const qint64 now = d->frameTimer.elapsed();
    if (d->frameTimes.isEmpty())
        return -1.0;
    int first = 0;
    while (first < d->frameTimes.size() && d->frameTimes.at(first) < now - FpsWindowMs)
        ++first;
    if (first == d->frameTimes.size())
        return 0.0;
    const int count = d->frameTimes.size() - first;
    if (first > 0)
        return count * 1000.0 / FpsWindowMs; // the whole window is covered
    const qint64 span = now - d->frameTimes.at(first);
    return span != 0 ? count * 1000.0 / span : 0.0;
}

QString huxTelvoraClientWidgetBase::statisticsString() const
{
    Q_D(const huxTelvoraClientWidgetBase);
    QString text = tr("Frames per second: %1\nDecode time (ms): %2\nLatency (ms): %3\nDecoder "
                      "backlog: %4\nBandwidth: %5 Kbyte/s")
                       .arg(fpsAverage(), 0, 'f', 1)
                       .arg(double(d->decodeTimeStat), 0, 'f', 1)
                       .arg(double(d->latencyStat), 0, 'f', 1)
                       .arg(double(d->backlogStat), 0, 'f', 1)
                       .arg(double(d->bandwidthStat) * 0.125, 0, 'f', 1);
    if (d->inputToPicture.hasMeasurement())
        text += tr("\nInput to picture (ms): %1").arg(d->inputToPicture.medianMs(), 0, 'f', 1);
    return text;
}

QString huxTelvoraClientWidgetBase::sessionTotalsString() const
{
    Q_D(const huxTelvoraClientWidgetBase);
    const double kiloBytes = double(d->receivedBytes) / 1000.0;
    if (d->decodedFrames == 0)
        return tr("Frames: 0 (no picture was received); Data received: %1 kB")
            .arg(kiloBytes, 0, 'f', 1);
    const double seconds =
        double(qMax<qint64>(1, d->frameTimer.elapsed() - d->firstDecodedFrameMs)) / 1000.0;
    QString totals = tr("Frames: %1; Data received: %2 kB; Since the first frame: %3 s; Mean "
                        "frame rate: %4 fps; Mean bandwidth: %5 kB/s")
                         .arg(d->decodedFrames)
                         .arg(kiloBytes, 0, 'f', 1)
                         .arg(seconds, 0, 'f', 1)
                         .arg(double(d->decodedFrames) / seconds, 0, 'f', 1)
                         .arg(kiloBytes / seconds, 0, 'f', 1);
    if (d->inputToPicture.hasMeasurement())
        totals += tr("; Input to picture: %1 ms (median of the last inputs)")
                      .arg(d->inputToPicture.medianMs(), 0, 'f', 1);
    return totals;
}

void huxTelvoraClientWidgetBase::updateContentSize(const QSize &size)
{
    Q_D(huxTelvoraClientWidgetBase);
    if (size == d->contentSize)
        return;
    // stored first: following the content resizes the window, and the resize
    // handling must see the new content size, not bounce back to the old one
    d->contentSize = size;
    d->updateSessionTitle();
    updateContentScale(d->lastWindowSize, size);
}

void huxTelvoraClientWidgetBase::pictureShown(quint32 frameId, qint64 drawStartUs)
{
    Q_D(huxTelvoraClientWidgetBase);
    const bool logTimes = huxFrameTimeLog::isOn();
    if (logTimes)
        qCDebug(huxFrameTimeLog::category()).noquote() << QStringLiteral("frame %1 shown %2 %3")
                                                              .arg(frameId)
                                                              .arg(drawStartUs)
                                                              .arg(huxFrameTimeLog::nowUs());
    const qint64 inputToPicture = d->inputToPicture.pictureShown(d->frameTimer.elapsed());
    if (logTimes && inputToPicture >= 0)
        qCDebug(huxFrameTimeLog::category()).noquote()
            << QStringLiteral("input to picture %1 ms").arg(inputToPicture);
}

void huxTelvoraClientWidgetBase::emitInputPacket(InputPacket *packet)
{
    Q_D(huxTelvoraClientWidgetBase);
    const IPacketSharedPointer shared(packet);
    if (!d->contentMapping.isNull())
        packet->mapPositions(d->contentMapping);
    emit sendPacket(shared);
}

void huxTelvoraClientWidgetBase::emitPacket(InputPacket *mappedPacket)
{
    emit sendPacket(IPacketSharedPointer(mappedPacket));
}

huxDevicePixelMapping huxTelvoraClientWidgetBase::devicePixelMapping() const
{
    Q_D(const huxTelvoraClientWidgetBase);
    return huxDevicePixelMapping(d->contentMapping, QSizeF(size()), d->lastWindowSize);
}

void huxTelvoraClientWidgetBase::sendTextAsKeys(const QString &text)
{
    const QVector<uint> codePoints = text.toUcs4();
    for (const uint codePoint : codePoints) {
        for (const bool down : { true, false }) {
            auto *packet = new KeyboardPacket;
            packet->setTimestamp(QDateTime::currentMSecsSinceEpoch());
            packet->setModifiers(
                packetModifiers(QChar::isUpper(codePoint) ? Qt::ShiftModifier : Qt::NoModifier));
            packet->setKeycode(huxTelvoraKeyboardHelper::keyFromUcs4(codePoint));
            packet->setUtfCharCode(codePoint);
            packet->setIsDown(down);
            emit sendPacket(IPacketSharedPointer(packet));
        }
    }
}

void huxTelvoraClientWidgetBase::updateContentScale(const QSize &windowSize,
                                                    const QSize &contentSize)
{
    Q_D(huxTelvoraClientWidgetBase);
    const qreal ratio = applicationPixelRatio();
    // Logical positions become device pixels by the exact ratio (1.25 and
    // 1.5 as well as 2), and those the served window's pixels: the views
    // draw it at the content scale, so a click lands where the picture
    // shows it.
    const double scale = ratio / d->contentScale;
    QRectF mapping;
    if (!qFuzzyCompare(scale, 1.0))
        mapping = QRectF(0, 0, scale, scale);
    // a viewer of somebody else's session follows the served window's size
    if (viewMode() == JoinedSession && windowSize.isValid() && contentSize.isValid())
        scheduleFollowingContentSize();
    setContentMapping(mapping);
}

void huxTelvoraClientWidgetBase::scheduleFollowingContentSize()
{
    Q_D(huxTelvoraClientWidgetBase);
    // Views report the content size while they paint, holding the picture
    // record's lock, and a resized OpenGL view paints again at once: a resize
    // there would paint inside the paint and wait for the lock it holds. The
    // window follows once the paint is over.
    if (d->followContentSizePending)
        return;
    d->followContentSizePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            Q_D(huxTelvoraClientWidgetBase);
            d->followContentSizePending = false;
            if (viewMode() == JoinedSession && d->contentSize.isValid())
                resize(d->contentSize);
        },
        Qt::QueuedConnection);
}
