#include "KeyboardPacket.h"
#include "MousePacket.h"
#include "TouchPacket.h"
#include "ViewerPacket.h"
#include "WheelPacket.h"
#include "WindowPacket.h"
#include "huxSettings.h"
#include "huxSettingsManager.h"
#include "huxTelvoraClientWidgetBase.h"

#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QScreen>
#include <QTouchDevice>
#include <QtTest>

#include <cmath>

namespace {

// A session window that only counts what the base asks of it.
class countingView : public huxTelvoraClientWidgetBase
{
public:
    using huxTelvoraClientWidgetBase::fpsAverage;
    using huxTelvoraClientWidgetBase::inputMethodQuery;
    using huxTelvoraClientWidgetBase::pictureShown;
    using huxTelvoraClientWidgetBase::statisticsString;
    using huxTelvoraClientWidgetBase::updateContentSize;

    countingView()
    {
        connect(this, &huxTelvoraClientWidgetBase::sendPacket, this,
                [this](IPacketSharedPointer packet) { packets.append(packet); });
    }

    void customRender() override { ++renders; }
    bool hasNewPicture() override { return newPictures; }
    void toggleStatistics() override { ++statisticsToggles; }
    void showDocumentation() override { ++documentationRequests; }
    void toggleFullScreen() override { ++fullScreenToggles; }

    QList<IPacketSharedPointer> packetsOfType(int type) const
    {
        QList<IPacketSharedPointer> result;
        for (const IPacketSharedPointer &packet : packets) {
            if (packet->type() == type)
                result.append(packet);
        }
        return result;
    }

    QList<IPacketSharedPointer> packets;
    int renders = 0;
    int paints = 0;
    bool newPictures = true; // what hasNewPicture() says
    int statisticsToggles = 0;
    int documentationRequests = 0;
    int fullScreenToggles = 0;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        ++paints;
        huxTelvoraClientWidgetBase::paintEvent(event);
    }
};

// Records the key events a widget receives, as "down <key>" and "up <key>".
class keyRecorder : public QObject
{
public:
    QStringList keys;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            const auto *key = static_cast<QKeyEvent *>(event);
            keys.append(describe(event->type() == QEvent::KeyPress, key->key()));
        }
        return false;
    }

public:
    static QString describe(bool down, int key)
    {
        return QStringLiteral("%1 %2").arg(down ? "down" : "up").arg(key, 0, 16);
    }
};

// A logical position of outgoing input becomes the device pixel it falls in,
// by the exact ratio.
short devicePixel(qreal logical)
{
    return short(std::floor(logical * qApp->devicePixelRatio() + 1e-6));
}

} // namespace

/*!
 * The session window base turns events into packets. Run once per device
 * pixel ratio: CTest repeats it with QT_SCALE_FACTOR 1.25, 1.5, 1.75 and 2.
 */
class tst_huxTelvoraClientWidgetBase : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void reportsDeviceSizeOnce();
    void mouseEventsBecomeMappedPackets_data();
    void mouseEventsBecomeMappedPackets();
    void everyDevicePixelIsReached();
    void edgeOfTheWindowMapsInsideIt();
    void wheelPositionIsMapped();
    void touchSequenceBecomesPackets();
    void keysAreSentUnlessTrapped_data();
    void keysAreSentUnlessTrapped();
    void committedTextBecomesKeyPairs();
    void inputMethodCursorFollowsLastPress();
    void updateRequestsAreMerged();
    void paintsWhenShown();
    void statisticsText();
    void sessionTotals();
    void inputToPictureEndsWhenTheAnswerIsShown();
    void repeatedPictureIsNoNews();
    void sessionIdInTitle();
    void joinedTitleTellsTheFixedSize();
    void viewerNoticeOverTheWindow_data();
    void viewerNoticeOverTheWindow();
    void viewerNoticeGoesAfterAFewSeconds();
    void clicksOnTheViewerNoticeReachTheSession();
    void joinedViewFollowsContentSize();
    void geometryIsRestoredAndStored();

private:
    QScopedPointer<countingView> m_view;
    QTouchDevice *m_touchDevice = nullptr;
};

void tst_huxTelvoraClientWidgetBase::initTestCase()
{
    const QByteArray scale = qgetenv("QT_SCALE_FACTOR");
    if (!scale.isEmpty())
        QCOMPARE(qApp->devicePixelRatio(), scale.toDouble());
    m_touchDevice = QTest::createTouchDevice();
}

void tst_huxTelvoraClientWidgetBase::init()
{
    m_view.reset(new countingView);
    m_view->resize(800, 600);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.data()));
    m_view->packets.clear();
}

void tst_huxTelvoraClientWidgetBase::cleanup()
{
    m_view.reset();
}

void tst_huxTelvoraClientWidgetBase::reportsDeviceSizeOnce()
{
    const qreal ratio = qApp->devicePixelRatio();
    for (const QSize &size : { QSize(640, 480), QSize(640, 480), QSize(333, 201) }) {
        m_view->resize(size);
        QCoreApplication::processEvents();
    }
    const QList<IPacketSharedPointer> windows = m_view->packetsOfType(IPacket::WindowPacketType);
    QCOMPARE(windows.size(), 2);
    QCOMPARE(windows.at(0).staticCast<WindowPacket>()->windowSize(),
             QSize(qRound(640 * ratio), qRound(480 * ratio)));
    QCOMPARE(windows.at(1).staticCast<WindowPacket>()->windowSize(),
             QSize(qRound(333 * ratio), qRound(201 * ratio)));
}

void tst_huxTelvoraClientWidgetBase::mouseEventsBecomeMappedPackets_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("mouseType");
    QTest::newRow("press") << int(QTest::MousePress) << int(MousePacket::MousePressType);
    QTest::newRow("release") << int(QTest::MouseRelease) << int(MousePacket::MouseReleaseType);
    QTest::newRow("double click") << int(QTest::MouseDClick)
                                  << int(MousePacket::MouseDoubleClickType);
    QTest::newRow("move") << int(QTest::MouseMove) << int(MousePacket::MouseMoveType);
}

void tst_huxTelvoraClientWidgetBase::mouseEventsBecomeMappedPackets()
{
    QFETCH(int, action);
    QFETCH(int, mouseType);

    const QPoint position(123, 45);
    // without mouse tracking the window sees moves only while a button is held
    if (action == QTest::MouseMove) {
        QMouseEvent drag(QEvent::MouseMove, position, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_view.data(), &drag);
    } else {
        QTest::mouseEvent(QTest::MouseAction(action), m_view.data(), Qt::LeftButton, Qt::NoModifier,
                          position);
    }

    QTRY_VERIFY(!m_view->packetsOfType(IPacket::MousePacketType).isEmpty());
    const auto packet =
        m_view->packetsOfType(IPacket::MousePacketType).last().staticCast<MousePacket>();
    QCOMPARE(int(packet->mouseType()), mouseType);
    QCOMPARE(packet->mouseX(), devicePixel(123));
    QCOMPARE(packet->mouseY(), devicePixel(45));
}

// A native pixel reaches Qt as its logical position, the pixel divided by the
// ratio: each one, across the whole window, is sent as itself, so a click
// lands on the pixel of the served window that is drawn there.
void tst_huxTelvoraClientWidgetBase::everyDevicePixelIsReached()
{
    const qreal ratio = qApp->devicePixelRatio();
    const QSize deviceSize(qRound(m_view->width() * ratio), qRound(m_view->height() * ratio));
    const int pixels = qMax(deviceSize.width(), deviceSize.height());
    for (int pixel = 0; pixel < pixels; ++pixel) {
        const QPointF logical(qMin(pixel, deviceSize.width() - 1) / ratio,
                              qMin(pixel, deviceSize.height() - 1) / ratio);
        QMouseEvent move(QEvent::MouseMove, logical, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_view.data(), &move);
    }
    const QList<IPacketSharedPointer> moves = m_view->packetsOfType(IPacket::MousePacketType);
    QCOMPARE(moves.size(), pixels);
    for (int pixel = 0; pixel < pixels; ++pixel) {
        const auto packet = moves.at(pixel).staticCast<MousePacket>();
        QCOMPARE(int(packet->mouseX()), qMin(pixel, deviceSize.width() - 1));
        QCOMPARE(int(packet->mouseY()), qMin(pixel, deviceSize.height() - 1));
    }
}

// The window's device size is its logical size times the ratio, rounded, as
// the server is told: a position on the window's last logical pixel maps
// inside it, whichever way that size was rounded, and one past the window
// (a drag that left it) is not held back.
void tst_huxTelvoraClientWidgetBase::edgeOfTheWindowMapsInsideIt()
{
    // odd sizes: at 1.25 and 1.75 their device sizes round down and up
    m_view->resize(801, 603);
    QCoreApplication::processEvents();
    const qreal ratio = qApp->devicePixelRatio();
    const QSize deviceSize(qRound(801 * ratio), qRound(603 * ratio));
    const QList<QPointF> positions { QPointF(0, 0), QPointF(800.95, 602.95),
                                     QPointF(900.5, 700.5) };
    for (const QPointF &position : positions) {
        QMouseEvent drag(QEvent::MouseMove, position, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_view.data(), &drag);
    }
    const QList<IPacketSharedPointer> moves = m_view->packetsOfType(IPacket::MousePacketType);
    QCOMPARE(moves.size(), positions.size());
    const auto at = [&moves](int i) {
        const auto packet = moves.at(i).staticCast<MousePacket>();
        return QPoint(packet->mouseX(), packet->mouseY());
    };
    QCOMPARE(at(0), QPoint(0, 0));
    QCOMPARE(at(1),
             QPoint(qMin(int(devicePixel(800.95)), deviceSize.width() - 1),
                    qMin(int(devicePixel(602.95)), deviceSize.height() - 1)));
    QVERIFY(at(1).x() < deviceSize.width() && at(1).y() < deviceSize.height());
    QCOMPARE(at(2), QPoint(devicePixel(900.5), devicePixel(700.5)));
}

// The server scrolls what lies under the wheel: its position is mapped as a click's.
void tst_huxTelvoraClientWidgetBase::wheelPositionIsMapped()
{
    QWheelEvent wheel(QPointF(30, 40), m_view->mapToGlobal(QPoint(30, 40)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_view.data(), &wheel);

    QCOMPARE(m_view->packets.size(), 1);
    const auto packet = m_view->packets.first().staticCast<WheelPacket>();
    QCOMPARE(packet->type(), int(IPacket::WheelPacketType));
    QCOMPARE(packet->posX(), devicePixel(30));
    QCOMPARE(packet->posY(), devicePixel(40));
    QCOMPARE(packet->angleDeltaY(), short(120));
}

void tst_huxTelvoraClientWidgetBase::touchSequenceBecomesPackets()
{
    QTest::touchEvent(m_view.data(), m_touchDevice).press(0, QPoint(10, 20), m_view.data());
    QTest::touchEvent(m_view.data(), m_touchDevice).move(0, QPoint(30, 40), m_view.data());
    QTest::touchEvent(m_view.data(), m_touchDevice).release(0, QPoint(30, 40), m_view.data());

    // the whole sequence reaches the window, not only its beginning
    QTRY_COMPARE(m_view->packetsOfType(IPacket::TouchPacketType).size(), 3);
    const QList<IPacketSharedPointer> touches = m_view->packetsOfType(IPacket::TouchPacketType);
    const QList<int> types { TouchPacket::TouchBeginType, TouchPacket::TouchUpdateType,
                             TouchPacket::TouchEndType };
    for (int i = 0; i < 3; ++i)
        QCOMPARE(int(touches.at(i).staticCast<TouchPacket>()->touchType()), types.at(i));
    const TouchPacket::TouchPoint moved =
        touches.at(1).staticCast<TouchPacket>()->touchPoints().first();
    QCOMPARE(moved.pos.x, devicePixel(30));
    QCOMPARE(moved.pos.y, devicePixel(40));
    QCOMPARE(m_view->packetsOfType(IPacket::MousePacketType).size(), 0);
}

void tst_huxTelvoraClientWidgetBase::keysAreSentUnlessTrapped_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("trapped");
    QTest::addColumn<int>("fullScreenToggles");
    QTest::addColumn<int>("statisticsToggles");
    QTest::addColumn<int>("documentationRequests");

    const int control = Qt::ControlModifier;
    const int shift = Qt::ShiftModifier;
    const int alt = Qt::AltModifier;
    QTest::newRow("Ctrl+Shift+F") << int(Qt::Key_F) << (control | shift) << true << 1 << 0 << 0;
    QTest::newRow("Ctrl+Alt+Shift+F")
        << int(Qt::Key_F) << (control | shift | alt) << true << 1 << 0 << 0;
    QTest::newRow("Shift+F") << int(Qt::Key_F) << shift << false << 0 << 0 << 0;
    QTest::newRow("Ctrl+F2") << int(Qt::Key_F2) << control << true << 0 << 1 << 0;
    QTest::newRow("Ctrl+Shift+F2") << int(Qt::Key_F2) << (control | shift) << false << 0 << 0 << 0;
    QTest::newRow("F1") << int(Qt::Key_F1) << 0 << false << 0 << 0 << 1;
    QTest::newRow("a") << int(Qt::Key_A) << 0 << false << 0 << 0 << 0;
}

void tst_huxTelvoraClientWidgetBase::keysAreSentUnlessTrapped()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, trapped);
    QFETCH(int, fullScreenToggles);
    QFETCH(int, statisticsToggles);
    QFETCH(int, documentationRequests);

    keyRecorder recorder;
    m_view->installEventFilter(&recorder);
    QTest::keyClick(m_view.data(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    // every key event the window got is sent, but the trapped press
    QStringList expected = recorder.keys;
    if (trapped)
        QVERIFY(expected.removeOne(keyRecorder::describe(true, key)));
    QStringList sent;
    for (const IPacketSharedPointer &packet : qAsConst(m_view->packets)) {
        const auto keyboard = packet.staticCast<KeyboardPacket>();
        QCOMPARE(packet->type(), int(IPacket::KeyboardPacketType));
        sent.append(keyRecorder::describe(keyboard->isDown(), int(keyboard->keycode())));
    }
    QCOMPARE(sent, expected);
    QVERIFY(sent.contains(keyRecorder::describe(false, key)));
    QCOMPARE(m_view->fullScreenToggles, fullScreenToggles);
    QCOMPARE(m_view->statisticsToggles, statisticsToggles);
    QCOMPARE(m_view->documentationRequests, documentationRequests);
}

void tst_huxTelvoraClientWidgetBase::committedTextBecomesKeyPairs()
{
    QInputMethodEvent nothing(QString(), {});
    nothing.setCommitString(QString());
    QApplication::sendEvent(m_view.data(), &nothing);
    QCOMPARE(m_view->packets.size(), 0);

    QInputMethodEvent typed(QString(), {});
    typed.setCommitString(QStringLiteral("aB"));
    QApplication::sendEvent(m_view.data(), &typed);
    QVERIFY(typed.isAccepted());

    struct expectedKey
    {
        unsigned int keycode;
        unsigned int character;
        bool down;
        unsigned char modifiers;
    };
    const QList<expectedKey> expected { { Qt::Key_A, 'a', true, 0 },
                                        { Qt::Key_A, 'a', false, 0 },
                                        { Qt::Key_B, 'B', true, 0x02 },
                                        { Qt::Key_B, 'B', false, 0x02 } };
    QCOMPARE(m_view->packets.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const auto packet = m_view->packets.at(i).staticCast<KeyboardPacket>();
        QCOMPARE(packet->keycode(), expected.at(i).keycode);
        QCOMPARE(packet->utfCharCode(), expected.at(i).character);
        QCOMPARE(packet->isDown(), expected.at(i).down);
        QCOMPARE(packet->modifiers(), expected.at(i).modifiers);
        QVERIFY(packet->timestamp() > 0);
    }
}

void tst_huxTelvoraClientWidgetBase::inputMethodCursorFollowsLastPress()
{
    QCOMPARE(m_view->inputMethodQuery(Qt::ImEnabled).toBool(), true);
    QTest::mousePress(m_view.data(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 60));
    QCOMPARE(m_view->inputMethodQuery(Qt::ImCursorRectangle).toRect(), QRect(30, 40, 200, 40));
}

void tst_huxTelvoraClientWidgetBase::updateRequestsAreMerged()
{
    m_view->hide();
    QCoreApplication::processEvents();
    m_view->renders = 0;

    m_view->render();
    m_view->render();
    m_view->render();
    QCoreApplication::processEvents();
    QCOMPARE(m_view->renders, 1);

    m_view->render();
    QCoreApplication::processEvents();
    QCOMPARE(m_view->renders, 2);
}

void tst_huxTelvoraClientWidgetBase::paintsWhenShown()
{
    m_view->paints = 0;
    m_view->update();
    QTRY_VERIFY(m_view->paints > 0);
    m_view->paints = 0;
    m_view->render();
    m_view->update();
    QTRY_VERIFY(m_view->paints > 0);
}

void tst_huxTelvoraClientWidgetBase::statisticsText()
{
    m_view->setDecodeTimeStatistic(3.46f);
    m_view->setLatencyStatistic(20.f);
    m_view->setBacklogStatistic(1.5f);
    m_view->setBandwidthStatistic(6000.f);
    QCOMPARE(m_view->fpsAverage(), -1.0);
    QCOMPARE(m_view->statisticsString(),
             QStringLiteral("Frames per second: -1.0\nDecode time (ms): 3.5\nLatency (ms): 20.0\n"
                            "Decoder backlog: 1.5\nBandwidth: 750.0 Kbyte/s"));
}

void tst_huxTelvoraClientWidgetBase::sessionTotals()
{
    // update requests without a decoded picture are no frames, and give no rate
    m_view->render();
    m_view->render();
    m_view->setReceivedBytesTotal(1234);
    QCOMPARE(m_view->sessionTotalsString(),
             QStringLiteral("Frames: 0 (no picture was received); Data received: 1.2 kB"));

    m_view->countDecodedFrame();
    QTest::qWait(200);
    m_view->countDecodedFrame();
    m_view->setReceivedBytesTotal(50000);
    const QRegularExpression totals(QStringLiteral(
        "^Frames: 2; Data received: 50\\.0 kB; Since the first frame: ([0-9.]+) s; Mean frame "
        "rate: ([0-9.]+) fps; Mean bandwidth: ([0-9.]+) kB/s$"));
    const QRegularExpressionMatch match = totals.match(m_view->sessionTotalsString());
    QVERIFY2(match.hasMatch(), qPrintable(m_view->sessionTotalsString()));
    const double seconds = match.captured(1).toDouble();
    QVERIFY(seconds >= 0.2);
    // the means are over the whole time since the first frame (shown rounded to 0.1 s)
    const double frameRate = match.captured(2).toDouble();
    const double bandwidth = match.captured(3).toDouble();
    QVERIFY2(frameRate <= 2 / 0.2 + 0.05 && frameRate >= 2 / (seconds + 0.05) - 0.05,
             qPrintable(match.captured(0)));
    QVERIFY2(bandwidth <= 50 / 0.2 + 0.05 && bandwidth >= 50 / (seconds + 0.05) - 0.05,
             qPrintable(match.captured(0)));
}

void tst_huxTelvoraClientWidgetBase::inputToPictureEndsWhenTheAnswerIsShown()
{
    // pauses on the machine's clock; the figure lies between the answer's
    // own time and what a modifier pressed before would have added
    constexpr int RestMs = 200; // longer than a window needs to count as still
    constexpr int ModifierLeadMs = 1500;
    constexpr int ArrivalMs = 40;
    constexpr int DrawingMs = 60;
    const QRegularExpression figure(QStringLiteral("Input to picture \\(ms\\): ([0-9.]+)$"));
    m_view->render();
    QTest::qWait(RestMs);
    // Shift alone asks the served window for nothing: no answer is waited for
    QTest::keyPress(m_view.data(), Qt::Key_Shift);
    QTest::qWait(ModifierLeadMs);
    QTest::keyPress(m_view.data(), Qt::Key_A, Qt::ShiftModifier);
    QTest::qWait(ArrivalMs);
    m_view->render();
    m_view->countDecodedFrame();
    QTest::qWait(DrawingMs);
    // arrived but not yet on the screen
    QVERIFY2(!figure.match(m_view->statisticsString()).hasMatch(),
             qPrintable(m_view->statisticsString()));
    m_view->pictureShown(7, 0);
    const QRegularExpressionMatch match = figure.match(m_view->statisticsString());
    QVERIFY2(match.hasMatch(), qPrintable(m_view->statisticsString()));
    const double ms = match.captured(1).toDouble();
    QVERIFY2(ms >= ArrivalMs + DrawingMs && ms < ModifierLeadMs, qPrintable(match.captured(0)));
    QVERIFY(m_view->sessionTotalsString().contains(
        QStringLiteral("; Input to picture: %1 ms").arg(match.captured(1))));
}

// A decoded picture the same as the one before is counted, but it is
// nothing to draw and no answer to an input.
void tst_huxTelvoraClientWidgetBase::repeatedPictureIsNoNews()
{
    const QRegularExpression figure(QStringLiteral("Input to picture \\(ms\\): ([0-9.]+)$"));
    m_view->hide();
    QCoreApplication::processEvents();
    m_view->renders = 0;
    QTest::keyPress(m_view.data(), Qt::Key_A);

    m_view->newPictures = false;
    m_view->render();
    QCoreApplication::processEvents();
    QCOMPARE(m_view->renders, 0);
    QVERIFY(m_view->fpsAverage() >= 0);
    // a repaint of what the window showed before shows no answer
    m_view->pictureShown(7, 0);
    QVERIFY2(!figure.match(m_view->statisticsString()).hasMatch(),
             qPrintable(m_view->statisticsString()));

    m_view->newPictures = true;
    m_view->render();
    QCoreApplication::processEvents();
    QCOMPARE(m_view->renders, 1);
    m_view->pictureShown(8, 0);
    QVERIFY2(figure.match(m_view->statisticsString()).hasMatch(),
             qPrintable(m_view->statisticsString()));
}

void tst_huxTelvoraClientWidgetBase::sessionIdInTitle()
{
    m_view->setWindowTitle(QStringLiteral("before"));
    m_view->setSessionID(QString());
    QCOMPARE(m_view->windowTitle(), QStringLiteral("before"));
    m_view->setSessionID(QStringLiteral("12345678"));
    QCOMPARE(m_view->windowTitle(), QStringLiteral("Session ID - 12345678"));
}

// A joined window springs back to the shared session's size when resized:
// its title says so, with the size once the first picture told it.
void tst_huxTelvoraClientWidgetBase::joinedTitleTellsTheFixedSize()
{
    m_view->setSessionID(QStringLiteral("12345678"));
    m_view->updateContentSize(QSize(640, 480));
    QCOMPARE(m_view->windowTitle(), QStringLiteral("Session ID - 12345678"));

    countingView joined;
    joined.setViewMode(huxTelvoraClientWidgetBase::JoinedSession);
    joined.setSessionID(QStringLiteral("87654321"));
    QCOMPARE(joined.windowTitle(),
             QStringLiteral("Session ID - 87654321 (joined: the window keeps the shared session's "
                            "size)"));
    joined.updateContentSize(QSize(640, 480));
    QCOMPARE(joined.windowTitle(),
             QStringLiteral("Session ID - 87654321 (joined: the window keeps the shared session's "
                            "size, 640 x 480)"));
    joined.updateContentSize(QSize(700, 500));
    QCOMPARE(joined.windowTitle(),
             QStringLiteral("Session ID - 87654321 (joined: the window keeps the shared session's "
                            "size, 700 x 500)"));

    // a new session of its own again: no such words
    joined.setViewMode(huxTelvoraClientWidgetBase::NewSession);
    QCOMPARE(joined.windowTitle(), QStringLiteral("Session ID - 87654321"));
}

void tst_huxTelvoraClientWidgetBase::viewerNoticeOverTheWindow_data()
{
    QTest::addColumn<QList<int>>("changes"); // change, count, change, count ...
    QTest::addColumn<QString>("userName"); // of every change
    QTest::addColumn<QString>("text");

    const QString none;
    QTest::newRow("joined") << QList<int> { ViewerPacket::ViewerJoined, 2 } << none
                            << "A viewer joined this session (2 watching)";
    QTest::newRow("left") << QList<int> { ViewerPacket::ViewerLeft, 1 } << none
                          << "A viewer left this session (1 watching)";
    QTest::newRow("the newest replaces the one shown")
        << QList<int> { ViewerPacket::ViewerJoined, 2, ViewerPacket::ViewerJoined, 3 } << none
        << "A viewer joined this session (3 watching)";
    QTest::newRow("an unknown change shows nothing")
        << QList<int> { ViewerPacket::ViewerLeft, 4, 7, 2 } << none
        << "A viewer left this session (4 watching)";
    QTest::newRow("jdoe joined") << QList<int> { ViewerPacket::ViewerJoined, 2 } << "jdoe"
                                 << "jdoe joined this session (2 watching)";
    QTest::newRow("jdoe left") << QList<int> { ViewerPacket::ViewerLeft, 1 } << "jdoe"
                               << "jdoe left this session (1 watching)";
    // a name is shown as it is (never as markup), on one line, and cut short
    QTest::newRow("markup") << QList<int> { ViewerPacket::ViewerJoined, 2 } << "<b>x</b>"
                            << "<b>x</b> joined this session (2 watching)";
    QTest::newRow("line breaks") << QList<int> { ViewerPacket::ViewerJoined, 2 } << " a\n\nb "
                                 << "a b joined this session (2 watching)";
    QTest::newRow("a long name") << QList<int> { ViewerPacket::ViewerJoined, 2 }
                                 << QString(300, QLatin1Char('n'))
                                 << QString(64, QLatin1Char('n'))
            + QStringLiteral(" joined this session (2 watching)");
}

// The notice is a window of its own over the session window, so that it shows
// whatever draws the picture.
void tst_huxTelvoraClientWidgetBase::viewerNoticeOverTheWindow()
{
    QFETCH(QList<int>, changes);
    QFETCH(QString, userName);
    QFETCH(QString, text);

    for (int i = 0; i + 1 < changes.size(); i += 2)
        m_view->showViewerChange(changes.at(i), changes.at(i + 1), userName);
    const auto *notice = m_view->findChild<QLabel *>(QStringLiteral("viewerNotice"));
    QVERIFY(notice);
    QVERIFY(notice->isVisible());
    QVERIFY(notice->isWindow());
    QCOMPARE(notice->text(), text);
    QCOMPARE(notice->textFormat(), Qt::PlainText);
    const auto windowArea = [this] {
        return QRect(m_view->mapToGlobal(QPoint(0, 0)), m_view->size());
    };
    QVERIFY(windowArea().contains(notice->geometry()));
    // no input of the user lands on it, none goes astray
    QVERIFY(m_view->packets.isEmpty());

    // it goes with the window
    m_view->move(m_view->pos() + QPoint(60, 40));
    QTRY_VERIFY(windowArea().contains(notice->geometry()));
}

void tst_huxTelvoraClientWidgetBase::viewerNoticeGoesAfterAFewSeconds()
{
    QElapsedTimer shown;
    shown.start();
    m_view->showViewerChange(ViewerPacket::ViewerJoined, 2);
    const auto *notice = m_view->findChild<QLabel *>(QStringLiteral("viewerNotice"));
    QVERIFY(notice && notice->isVisible());
    const int durationMs = huxTelvoraClientWidgetBase::NoticeDurationMs;
    QTRY_VERIFY_WITH_TIMEOUT(!notice->isVisible(), 10 * durationMs);
    QVERIFY2(shown.elapsed() >= durationMs * 9 / 10, qPrintable(QString::number(shown.elapsed())));

    // a hidden window takes its notice with it, and shows none meanwhile
    m_view->showViewerChange(ViewerPacket::ViewerJoined, 3);
    QVERIFY(notice->isVisible());
    m_view->hide();
    QVERIFY(!notice->isVisible());
    m_view->showViewerChange(ViewerPacket::ViewerLeft, 2);
    QVERIFY(!notice->isVisible());
}

// The notice covers the top of the session for a while: what the user
// clicks or scrolls there must reach the served window all the same.
void tst_huxTelvoraClientWidgetBase::clicksOnTheViewerNoticeReachTheSession()
{
    m_view->showViewerChange(ViewerPacket::ViewerJoined, 2);
    auto *notice = m_view->findChild<QLabel *>(QStringLiteral("viewerNotice"));
    QVERIFY(notice && notice->isVisible());
    const QPoint onNotice(5, 6);
    const QPoint inWindow = m_view->mapFromGlobal(notice->mapToGlobal(onNotice));
    QVERIFY(m_view->rect().contains(inWindow));

    QTest::mouseClick(notice, Qt::LeftButton, Qt::NoModifier, onNotice);
    QTRY_COMPARE(m_view->packetsOfType(IPacket::MousePacketType).size(), 2);
    const QList<IPacketSharedPointer> mouse = m_view->packetsOfType(IPacket::MousePacketType);
    const QList<int> expectedTypes { MousePacket::MousePressType, MousePacket::MouseReleaseType };
    for (int i = 0; i < mouse.size(); ++i) {
        const auto packet = mouse.at(i).staticCast<MousePacket>();
        QCOMPARE(int(packet->mouseType()), expectedTypes.at(i));
        QCOMPARE(int(packet->mouseButton()), int(Qt::LeftButton));
        QCOMPARE(packet->mouseX(), devicePixel(inWindow.x()));
        QCOMPARE(packet->mouseY(), devicePixel(inWindow.y()));
    }

    QWheelEvent wheel(QPointF(onNotice), notice->mapToGlobal(onNotice), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(notice, &wheel);
    const QList<IPacketSharedPointer> wheels = m_view->packetsOfType(IPacket::WheelPacketType);
    QCOMPARE(wheels.size(), 1);
    const auto packet = wheels.first().staticCast<WheelPacket>();
    QCOMPARE(QPoint(packet->posX(), packet->posY()),
             QPoint(devicePixel(inWindow.x()), devicePixel(inWindow.y())));
    // the notice stays: it goes in its time
    QVERIFY(notice->isVisible());
}

void tst_huxTelvoraClientWidgetBase::joinedViewFollowsContentSize()
{
    m_view->updateContentSize(QSize(640, 480));
    QCOMPARE(m_view->size(), QSize(800, 600));

    m_view->setViewMode(huxTelvoraClientWidgetBase::JoinedSession);
    // Views report the size while they paint: the window follows once the
    // paint is over, never inside it.
    m_view->updateContentSize(QSize(500, 400));
    QCOMPARE(m_view->size(), QSize(800, 600));
    QTRY_COMPARE(m_view->size(), QSize(500, 400));
    // sizes reported in a row: the window takes the last one
    m_view->updateContentSize(QSize(520, 410));
    m_view->updateContentSize(QSize(540, 420));
    QTRY_COMPARE(m_view->size(), QSize(540, 420));
}

void tst_huxTelvoraClientWidgetBase::geometryIsRestoredAndStored()
{
    huxSettingsManager *settings = huxSettingsManager::instance();
    settings->setValue(huxSettings::Application::pos, QVariant(), false);
    settings->setValue(huxSettings::Application::size, QVariant(), false);

    // Nothing stored: the size the window was given, which the client
    // program makes the session's, centred; a window given none takes 0.7
    // of the available area, as the session the program asks for by
    // default. Never larger than the session: the rest would stay black.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const auto centred = [&available](const QSize &size) {
        return QPoint(available.x() + available.width() / 2 - size.width() / 2,
                      available.y() + available.height() / 2 - size.height() / 2);
    };
    countingView sized;
    sized.resize(320, 200);
    sized.readSettings();
    QCOMPARE(sized.size(), QSize(320, 200));
    QCOMPARE(sized.pos(), centred(QSize(320, 200)));

    const QSize size(int(available.width() * 0.7), int(available.height() * 0.7));
    countingView fresh;
    fresh.readSettings();
    QCOMPARE(fresh.size(), size);
    QCOMPARE(fresh.pos(), centred(size));

    fresh.resize(300, 200);
    fresh.move(12, 34);
    fresh.writeSettings();
    QCOMPARE(settings->value(huxSettings::Application::wasFullScreen).toBool(), false);

    countingView restored;
    restored.readSettings();
    QCOMPARE(restored.size(), QSize(300, 200));
    QCOMPARE(restored.pos(), QPoint(12, 34));
}

QTEST_MAIN(tst_huxTelvoraClientWidgetBase)
#include "tst_huxTelvoraClientWidgetBase.moc"
