#include "serverTestSupport.h"

#include "GesturePacket.h"
#include "KeyboardPacket.h"
#include "MousePacket.h"
#include "TouchPacket.h"
#include "WheelPacket.h"
#include "huxRemoteWindowServer.h"
#include "huxSettingsManager.h"

#include <QBuffer>
#include <QDataStream>
#include <QKeyEvent>
#include <QLineEdit>
#include <QNativeGestureEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

namespace {

// Counts the mouse button events a widget receives.
class MouseButtonEventCounter : public QObject
{
public:
    explicit MouseButtonEventCounter(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            ++count;
            break;
        default:
            break;
        }
        return false;
    }
};

// The action a slider repeats while it is held (an arrow keeps scrolling).
struct SliderRepeat : QAbstractSlider
{
    static SliderAction of(const QAbstractSlider &slider)
    {
        return (slider.*(&SliderRepeat::repeatAction))();
    }
};

} // namespace

// A client's input stream replayed in a served window: stock Qt widgets judge
// whether the events arrive where a local user's would.
class tst_huxRemoteWindowServerInput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void clickReachesButtonAwayFromOrigin();
    void packetsBehindAnUndecodablePacketAreReplayed();
    void mouseSequenceFollowsPressTarget();
    void doubleClickIsReleasedOnItsWidget_data();
    void doubleClickIsReleasedOnItsWidget();
    void heldPressIsReleasedWhenItsSequenceStops_data();
    void heldPressIsReleasedWhenItsSequenceStops();
    void typedTextReachesTextField_data();
    void typedTextReachesTextField();
    void wheelScrollsScrollArea();
    void touchPointsArriveInReceiverCoordinates();
    void gestureBecomesTwoFingerTouch();
    void gestureIsEndedWhenTheClientGoes();
    void waitingMouseMovesAreThinned();

private:
    QPointF screenPosition(const QPointF &windowPosition) const
    {
        return QPointF(m_window->mapToGlobal(QPoint(0, 0))) + windowPosition;
    }
    void click(const QPointF &windowPosition);
    void sendKey(int key, Qt::KeyboardModifiers modifiers, const QString &text);

    ServedTestWindow *m_window = nullptr;
    huxRemoteWindowServer *m_server = nullptr;
    StreamTestClient *m_client = nullptr;
};

void tst_huxRemoteWindowServerInput::initTestCase()
{
    huxSettingsManager *settings = huxSettingsManager::instance();
    QVERIFY(settings->setValue(huxSettings::Telvora::clientConnectTimeoutMillisec, 0));
    QVERIFY(settings->setValue(huxSettings::Telvora::sessionTimeout, 0));
}

void tst_huxRemoteWindowServerInput::init()
{
    m_window = new ServedTestWindow;
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));

    m_server = new huxRemoteWindowServer;
    m_server->setWidget(m_window, nullptr);
    QVERIFY(m_server->listen(QHostAddress::LocalHost, 0));

    m_client = new StreamTestClient(m_server->serverPort(), QUuid::createUuid());
    admitTestClient(*m_server, m_client->uuid());
    QVERIFY(m_client->open());
    QVERIFY(m_client->awaitPaired(*m_server));
}

void tst_huxRemoteWindowServerInput::cleanup()
{
    if (m_client)
        m_client->close();
    delete m_client;
    m_client = nullptr;
    delete m_server;
    m_server = nullptr;
    delete m_window;
    m_window = nullptr;
}

void tst_huxRemoteWindowServerInput::click(const QPointF &windowPosition)
{
    QVERIFY(m_client->send(MousePacket(windowPosition, MousePacket::MousePressType)));
    QVERIFY(m_client->send(MousePacket(windowPosition, MousePacket::MouseReleaseType)));
}

void tst_huxRemoteWindowServerInput::sendKey(int key, Qt::KeyboardModifiers modifiers,
                                             const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QVERIFY(m_client->send(KeyboardPacket(&press)));
    QVERIFY(m_client->send(KeyboardPacket(&release)));
}

void tst_huxRemoteWindowServerInput::clickReachesButtonAwayFromOrigin()
{
    QSignalSpy clicked(m_window->button, &QPushButton::clicked);
    click(QRectF(m_window->button->geometry()).center());
    QTRY_COMPARE(clicked.count(), 1);
}

void tst_huxRemoteWindowServerInput::packetsBehindAnUndecodablePacketAreReplayed()
{
    // A study packet whose text length runs past its own size: the body is
    // skipped, and the click written behind it in the same segment must be
    // replayed without waiting for more bytes from the client.
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::LittleEndian);
    stream << quint8(12) << qint32(21) << qint64(0) << qint32(100);
    stream.writeRawData("1.2.", 4);
    QBuffer click(&bytes);
    QVERIFY(click.open(QIODevice::WriteOnly | QIODevice::Append));
    const QPointF center = QRectF(m_window->button->geometry()).center();
    QVERIFY(MousePacket(center, MousePacket::MousePressType).writePacket(&click, 124));
    QVERIFY(MousePacket(center, MousePacket::MouseReleaseType).writePacket(&click, 124));

    QSignalSpy clicked(m_window->button, &QPushButton::clicked);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Could not de-serialize packet"));
    QVERIFY(m_client->socket().write(bytes) == bytes.size());
    QTRY_COMPARE(clicked.count(), 1);
}

void tst_huxRemoteWindowServerInput::mouseSequenceFollowsPressTarget()
{
    const QList<InputRecorder::MouseRecord> &events = m_window->recorder->mouseEvents;
    const QPointF pressAt(100, 90); // over the recorder at (40, 40)
    const QPointF dragTo(300, 300); // outside it
    QVERIFY(m_client->send(MousePacket(pressAt, MousePacket::MousePressType)));
    QVERIFY(m_client->send(MousePacket(dragTo, MousePacket::MouseMoveType)));
    QVERIFY(m_client->send(MousePacket(dragTo, MousePacket::MouseReleaseType)));
    QTRY_COMPARE(events.size(), 3);

    QCOMPARE(events[0].type, QEvent::MouseButtonPress);
    QCOMPARE(events[0].localPos, QPointF(60, 50));
    QCOMPARE(events[0].screenPos, screenPosition(pressAt));
    QCOMPARE(events[0].button, Qt::LeftButton);
    QCOMPARE(events[0].buttons, Qt::MouseButtons(Qt::LeftButton));

    // the drag stays with the pressed widget, in its own coordinates
    QCOMPARE(events[1].type, QEvent::MouseMove);
    QCOMPARE(events[1].localPos, QPointF(260, 260));
    QCOMPARE(events[1].screenPos, screenPosition(dragTo));
    QCOMPARE(events[1].button, Qt::NoButton);
    QCOMPARE(events[1].buttons, Qt::MouseButtons(Qt::LeftButton));

    QCOMPARE(events[2].type, QEvent::MouseButtonRelease);
    QCOMPARE(events[2].localPos, QPointF(260, 260));
    QCOMPARE(events[2].button, Qt::LeftButton);
}

void tst_huxRemoteWindowServerInput::doubleClickIsReleasedOnItsWidget_data()
{
    QTest::addColumn<bool>("onScrollBarArrow"); // else on the push button
    QTest::newRow("push button") << false;
    QTest::newRow("scroll-bar arrow") << true;
}

void tst_huxRemoteWindowServerInput::doubleClickIsReleasedOnItsWidget()
{
    QFETCH(bool, onScrollBarArrow);

    QScrollBar *scrollBar = m_window->scrollArea->verticalScrollBar();
    QWidget *target = onScrollBarArrow ? static_cast<QWidget *>(scrollBar) : m_window->button;
    QVERIFY(target->isVisible());
    // the middle of the button, or of the scroll bar's down arrow
    const QPoint inTarget = onScrollBarArrow
        ? QPoint(scrollBar->width() / 2, scrollBar->height() - scrollBar->width() / 2)
        : target->rect().center();
    const QPointF at = target->mapTo(m_window, inTarget);
    QSignalSpy clicked(m_window->button, &QPushButton::clicked);
    MouseButtonEventCounter events(target);

    // what a window system delivers for a double click
    QVERIFY(m_client->send(MousePacket(at, MousePacket::MousePressType)));
    QVERIFY(m_client->send(MousePacket(at, MousePacket::MouseReleaseType)));
    QVERIFY(m_client->send(MousePacket(at, MousePacket::MouseDoubleClickType)));
    QVERIFY(m_client->send(MousePacket(at, MousePacket::MouseReleaseType)));
    QTRY_COMPARE(events.count, 4);

    // nothing stays pressed: the button clicked twice, the arrow stopped
    if (onScrollBarArrow) {
        QCOMPARE(SliderRepeat::of(*scrollBar), QAbstractSlider::SliderNoAction);
        QVERIFY(!scrollBar->isSliderDown());
    } else {
        QVERIFY(!m_window->button->isDown());
        QCOMPARE(clicked.count(), 2);
    }
}

void tst_huxRemoteWindowServerInput::heldPressIsReleasedWhenItsSequenceStops_data()
{
    QTest::addColumn<bool>("clientGoes"); // else the client presses elsewhere
    QTest::newRow("client goes") << true;
    QTest::newRow("press elsewhere, release lost") << false;
}

void tst_huxRemoteWindowServerInput::heldPressIsReleasedWhenItsSequenceStops()
{
    QFETCH(bool, clientGoes);
    const QList<InputRecorder::MouseRecord> &events = m_window->recorder->mouseEvents;
    const QPointF pressAt(100, 90); // over the recorder
    const QPointF dragTo(110, 95);
    QVERIFY(m_client->send(MousePacket(pressAt, MousePacket::MousePressType)));
    QVERIFY(m_client->send(MousePacket(dragTo, MousePacket::MouseMoveType)));
    QTRY_COMPARE(events.size(), 2);

    QSignalSpy clicked(m_window->button, &QPushButton::clicked);
    if (clientGoes) {
        m_client->close();
    } else {
        click(QRectF(m_window->button->geometry()).center());
        QTRY_COMPARE(clicked.count(), 1);
    }
    // the recorder's button comes up where the pointer last was
    QTRY_COMPARE(events.size(), 3);
    QCOMPARE(events[2].type, QEvent::MouseButtonRelease);
    QCOMPARE(events[2].button, Qt::LeftButton);
    QCOMPARE(events[2].buttons, Qt::MouseButtons(Qt::NoButton));
    QCOMPARE(events[2].screenPos, screenPosition(dragTo));
}

void tst_huxRemoteWindowServerInput::typedTextReachesTextField_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("eventText"); // empty: no character code in the packet
    QTest::addColumn<QString>("expected");

    QTest::newRow("Shift and a letter from the key table")
        << int(Qt::Key_A) << int(Qt::ShiftModifier) << QString() << QStringLiteral("A");
    QTest::newRow("letter from the key table")
        << int(Qt::Key_A) << int(Qt::NoModifier) << QString() << QStringLiteral("a");
    QTest::newRow("non-ASCII character code")
        << int(Qt::Key_Eacute) << int(Qt::NoModifier) << QStringLiteral("\u00e9")
        << QStringLiteral("\u00e9");
    QTest::newRow("character code wins over Shift")
        << int(Qt::Key_Eacute) << int(Qt::ShiftModifier) << QStringLiteral("\u00e9")
        << QStringLiteral("\u00e9");
    QTest::newRow("key without a character")
        << int(Qt::Key_F1) << int(Qt::NoModifier) << QString() << QString();
}

void tst_huxRemoteWindowServerInput::typedTextReachesTextField()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, eventText);
    QFETCH(QString, expected);

    // a click gives the field the focus, as it does locally
    click(QRectF(m_window->textField->geometry()).center());
    QTRY_VERIFY(m_window->textField->hasFocus());

    sendKey(key, Qt::KeyboardModifiers(modifiers), eventText);
    sendKey(Qt::Key_Period, Qt::NoModifier, QString()); // marks the end of the replay
    QTRY_COMPARE(m_window->textField->text(), expected + QLatin1Char('.'));
}

void tst_huxRemoteWindowServerInput::wheelScrollsScrollArea()
{
    QScrollBar *bar = m_window->scrollArea->verticalScrollBar();
    QCOMPARE(bar->value(), 0);
    const QPointF over(400, 140); // inside the scroll area, over a note line
    QWheelEvent wheel(over, screenPosition(over), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QVERIFY(m_client->send(WheelPacket(&wheel)));
    QTRY_VERIFY(bar->value() > 0);
}

void tst_huxRemoteWindowServerInput::touchPointsArriveInReceiverCoordinates()
{
    QTouchEvent::TouchPoint point(3);
    point.setPos(QPointF(100, 90));
    point.setLastPos(QPointF(95, 85));
    point.setStartPos(QPointF(90, 80));
    point.setPressure(0.25);

    QVERIFY(m_client->send(TouchPacket({ point }, TouchPacket::TouchBeginType)));
    QVERIFY(m_client->send(TouchPacket({ point }, TouchPacket::TouchUpdateType)));
    QVERIFY(m_client->send(TouchPacket({ point }, TouchPacket::TouchEndType)));
    const QList<InputRecorder::TouchRecord> &events = m_window->recorder->touchEvents;
    QTRY_COMPARE(events.size(), 3);

    QCOMPARE(events[0].type, QEvent::TouchBegin);
    QCOMPARE(events[1].type, QEvent::TouchUpdate);
    QCOMPARE(events[2].type, QEvent::TouchEnd);
    QCOMPARE(events[0].points.size(), 1);
    const QTouchEvent::TouchPoint &arrived = events[0].points.first();
    QCOMPARE(arrived.id(), 3);
    QCOMPARE(arrived.pos(), QPointF(60, 50));
    QCOMPARE(arrived.lastPos(), QPointF(55, 45));
    QCOMPARE(arrived.startPos(), QPointF(50, 40));
    QCOMPARE(arrived.scenePos(), QPointF(100, 90));
    QCOMPARE(arrived.screenPos(), screenPosition(QPointF(100, 90)));
    QCOMPARE(arrived.normalizedPos(), QPointF(100.0 / 640, 90.0 / 480));
    QCOMPARE(arrived.pressure(), 1.0);
}

void tst_huxRemoteWindowServerInput::gestureBecomesTwoFingerTouch()
{
    const QPointF at(100, 90); // over the recorder at (40, 40)
    QWheelEvent begin(at, screenPosition(at), QPoint(), QPoint(), Qt::NoButton, Qt::NoModifier,
                      Qt::ScrollBegin, false);
    QNativeGestureEvent zoom(Qt::ZoomNativeGesture, nullptr, at, at, screenPosition(at), 0.5, 0, 0);
    QWheelEvent pan(at, screenPosition(at), QPoint(10, 0), QPoint(), Qt::NoButton, Qt::NoModifier,
                    Qt::ScrollUpdate, false);
    QNativeGestureEvent rotate(Qt::RotateNativeGesture, nullptr, at, at, screenPosition(at), 90, 0,
                               0);
    QNativeGestureEvent smartZoom(Qt::SmartZoomNativeGesture, nullptr, at, at, screenPosition(at),
                                  1, 0, 0);
    QWheelEvent end(at, screenPosition(at), QPoint(), QPoint(), Qt::NoButton, Qt::NoModifier,
                    Qt::ScrollEnd, false);
    for (QEvent *event :
         std::initializer_list<QEvent *> { &begin, &zoom, &pan, &rotate, &smartZoom, &end }) {
        if (event->type() == QEvent::Wheel)
            QVERIFY(m_client->send(GesturePacket(static_cast<QWheelEvent *>(event))));
        else
            QVERIFY(m_client->send(GesturePacket(static_cast<QNativeGestureEvent *>(event))));
    }

    // five touch events: the smart zoom posts nothing
    const QList<InputRecorder::TouchRecord> &events = m_window->recorder->touchEvents;
    QTRY_COMPARE(events.size(), 5);
    const auto localPositions = [&events](int index) {
        return QPair<QPointF, QPointF>(events[index].points.value(0).pos(),
                                       events[index].points.value(1).pos());
    };
    using Positions = QPair<QPointF, QPointF>;

    QCOMPARE(events[0].type, QEvent::TouchBegin);
    QCOMPARE(events[0].states, Qt::TouchPointStates(Qt::TouchPointPressed));
    QCOMPARE(localPositions(0), Positions(QPointF(59.5, 50), QPointF(60.5, 50)));
    QCOMPARE(events[0].points[0].scenePos(), QPointF(99.5, 90));
    QCOMPARE(events[0].points[1].screenPos(), screenPosition(QPointF(100.5, 90)));

    QCOMPARE(events[1].type, QEvent::TouchUpdate); // zoom 0.5 doubles the distance
    QCOMPARE(localPositions(1), Positions(QPointF(59, 50), QPointF(61, 50)));
    QCOMPARE(localPositions(2), Positions(QPointF(69, 50), QPointF(71, 50))); // pan by 10
    QCOMPARE(events[2].points[0].lastPos(), QPointF(59, 50));

    // a quarter turn around the midpoint (70, 50); QPointF compares fuzzily
    QCOMPARE(localPositions(3), Positions(QPointF(70, 51), QPointF(70, 49)));
    QCOMPARE(events[3].points[0].scenePos(), QPointF(110, 91));

    QCOMPARE(events[4].type, QEvent::TouchEnd);
    QCOMPARE(events[4].states, Qt::TouchPointStates(Qt::TouchPointReleased));
    QCOMPARE(events[4].points[1].state(), Qt::TouchPointReleased);
}

void tst_huxRemoteWindowServerInput::gestureIsEndedWhenTheClientGoes()
{
    const QPointF at(100, 90); // over the recorder
    QWheelEvent begin(at, screenPosition(at), QPoint(), QPoint(), Qt::NoButton, Qt::NoModifier,
                      Qt::ScrollBegin, false);
    QNativeGestureEvent zoom(Qt::ZoomNativeGesture, nullptr, at, at, screenPosition(at), 0.5, 0, 0);
    QVERIFY(m_client->send(GesturePacket(&begin)));
    QVERIFY(m_client->send(GesturePacket(&zoom)));
    const QList<InputRecorder::TouchRecord> &events = m_window->recorder->touchEvents;
    QTRY_COMPARE(events.size(), 2);

    m_client->close();
    QTRY_COMPARE(events.size(), 3);
    QCOMPARE(events[2].type, QEvent::TouchEnd);
    QCOMPARE(events[2].states, Qt::TouchPointStates(Qt::TouchPointReleased));
    // lifted where the zoom left them
    QCOMPARE(events[2].points.value(0).pos(), QPointF(59, 50));
    QCOMPARE(events[2].points.value(1).pos(), QPointF(61, 50));
}

void tst_huxRemoteWindowServerInput::waitingMouseMovesAreThinned()
{
    // While this (the GUI) thread sleeps, the connection thread handles five
    // moves: two may wait for delivery, the other three are dropped.
    for (int x = 60; x < 110; x += 10)
        QVERIFY(m_client->send(MousePacket(QPointF(x, 90), MousePacket::MouseMoveType)));
    QThread::msleep(1000);

    const QList<InputRecorder::MouseRecord> &events = m_window->recorder->mouseEvents;
    QTRY_COMPARE(events.size(), 2);
    QCOMPARE(events[0].localPos, QPointF(20, 50));
    QCOMPARE(events[1].localPos, QPointF(30, 50));

    // once delivered, moves pass again
    QVERIFY(m_client->send(MousePacket(QPointF(150, 90), MousePacket::MouseMoveType)));
    QTRY_COMPARE(events.size(), 3);
    QCOMPARE(events[2].localPos, QPointF(110, 50));
}

QTEST_MAIN(tst_huxRemoteWindowServerInput)
#include "tst_huxRemoteWindowServerInput.moc"
