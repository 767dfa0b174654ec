#include "QSkeletonDataController.h"
#include "QSkeletonDataController_p.h"
#include "QSkeletonDataMouseEvent.h"
#include "huxInputRecorder.h"
#include "huxSyntheticUser.h"

#include <QApplication>
#include <QGridLayout>
#include <QLineF>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSlider>
#include <QState>
#include <QStateMachine>
#include <QTest>
#include <QTouchEvent>
#include <QVBoxLayout>

namespace {
// how far each stretched arm is swung forward: 0 hangs down, 90 points at the sensor
constexpr double down = 0.0;
constexpr double forward = 90.0;
// an arm swings at most this far between two frames
constexpr double swingPerFrame = 15.0;

// The host's part: widgets get the wrapped mouse events as plain ones.
class MouseUnwrapper : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QSkeletonDataMouseEvent::EventType)
            return false;
        QApplication::sendEvent(watched,
                                static_cast<QSkeletonDataMouseEvent *>(event)->mouseEvent());
        return true;
    }
};

// a left click on the groove puts the handle there, so a press grabs it
class GrabHandleStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_Slider_AbsoluteSetButtons)
            return Qt::LeftButton;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

class tst_QSkeletonDataControllerInput : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void rightArmPushClicksButtonOnce();
    void dragMovesSlider();
    void twoHandsTouchSequence();
    void eachHandReleasesItsOwnWidget();
    void rightHandLeadsWhenBothArmsInteract();
    void crossingArmIsRepressedAndPausedBriefly();
    void bothArmsCrossingRestartTheTouchQuietly();
    void releaseOnlyEndsTheDrag();
    void handsTogetherMoveTouchPointsTogether();
    void unreliableArmHoldsTouchUpdatesBack();
    void receiverChangeEndsOpenInput();
    void stoppingInteractionReleasesFirst();
    void destroyedControllerEndsOpenInput_data();
    void destroyedControllerEndsOpenInput();

private:
    // a window over the whole screen holding `content`
    void showReceiver(QWidget *content);
    // a grid of recorders over the whole screen
    QList<huxInputRecorder *> showRecorderGrid(int rows, int columns);
    // swings the arms there frame by frame, then one still frame
    void pose(double left, double right);
    void startInteraction();
    // one frame in which both hands are pulled back toward the body
    void pullHandsBack();

    QSkeletonDataController *m_controller = nullptr;
    QScopedPointer<QWidget> m_receiver;
    QScopedPointer<huxSyntheticUser> m_user;
    double m_left = down;
    double m_right = down;
    MouseUnwrapper m_unwrapper;
};

void tst_QSkeletonDataControllerInput::initTestCase()
{
    qApp->installEventFilter(&m_unwrapper);
}

void tst_QSkeletonDataControllerInput::init()
{
    m_controller = QSkeletonDataController::instance();
    QSkeletonDataControllerPrivate *d = QSkeletonDataControllerPrivate::get(m_controller);
    d->settings.newUserWaitInterval = 20;
    QTRY_VERIFY(d->machine.stateMachine()->isRunning());
    m_user.reset(new huxSyntheticUser(12));
    m_left = down;
    m_right = down;
}

void tst_QSkeletonDataControllerInput::cleanup()
{
    QSkeletonDataController::destroy();
    m_receiver.reset();
}

void tst_QSkeletonDataControllerInput::showReceiver(QWidget *content)
{
    m_receiver.reset(new QWidget);
    auto *layout = new QVBoxLayout(m_receiver.data());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    m_receiver->setGeometry(QGuiApplication::primaryScreen()->geometry());
    m_receiver->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_receiver.data()));
    m_controller->setReceiver(m_receiver.data());
}

QList<huxInputRecorder *> tst_QSkeletonDataControllerInput::showRecorderGrid(int rows, int columns)
{
    auto *grid = new QWidget;
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QList<huxInputRecorder *> cells;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            cells << new huxInputRecorder;
            layout->addWidget(cells.last(), row, column);
        }
    }
    showReceiver(grid);
    return cells;
}

void tst_QSkeletonDataControllerInput::pose(double left, double right)
{
    auto toward = [](double from, double to) {
        return from < to ? qMin(from + swingPerFrame, to) : qMax(from - swingPerFrame, to);
    };
    do {
        m_left = toward(m_left, left);
        m_right = toward(m_right, right);
        m_user->setArmRaise(QSkeletonData::LeftSide, m_left)
            .setArmRaise(QSkeletonData::RightSide, m_right);
        m_controller->onSkeletonDataChanged(m_user->nextFrame());
    } while (m_left != left || m_right != right);
    m_controller->onSkeletonDataChanged(m_user->nextFrame());
}

void tst_QSkeletonDataControllerInput::startInteraction()
{
    m_controller->setInteractive(true);
    m_controller->onSkeletonDataChanged(m_user->nextFrame());
    QTRY_VERIFY(!QSkeletonDataControllerPrivate::get(m_controller)->tracker.isWaitingForNewUser());
    pose(down, down);
    QVERIFY(m_controller->inDefaultState());
}

void tst_QSkeletonDataControllerInput::pullHandsBack()
{
    QSkeletonData pulled = m_user->nextFrame();
    for (QSkeletonData::BodyPartType part :
         { QSkeletonData::LeftCenteredHand, QSkeletonData::RightCenteredHand }) {
        QSkeletonDataPoint hand = pulled.bodyPart(part);
        hand.setVec(hand.lastVec() + QVector3D(0.0f, 0.0f, 60.0f));
        pulled.setBodyPart(part, hand);
    }
    m_controller->onSkeletonDataChanged(pulled);
}

void tst_QSkeletonDataControllerInput::rightArmPushClicksButtonOnce()
{
    auto *button = new QPushButton(QStringLiteral("Open"));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    showReceiver(button);
    QSignalSpy clicked(button, &QPushButton::clicked);
    startInteraction();
    pose(down, forward);
    QVERIFY(button->isDown());
    for (int frame = 0; frame < 5; ++frame)
        m_controller->onSkeletonDataChanged(m_user->nextFrame());
    QCOMPARE(clicked.count(), 0);
    pose(down, down);
    QCOMPARE(clicked.count(), 1);
    QVERIFY(!button->isDown());
    QCOMPARE(m_controller->eventCount(), 2L);
}

void tst_QSkeletonDataControllerInput::dragMovesSlider()
{
    auto *slider = new QSlider(Qt::Vertical);
    GrabHandleStyle style;
    slider->setStyle(&style);
    slider->setRange(0, 1000);
    slider->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    showReceiver(slider);
    startInteraction();
    pose(down, forward);
    QVERIFY(slider->isSliderDown());
    const int grabbed = slider->value();
    // the stretched arm swings up slowly; the pointer and the handle follow
    for (double degrees = 90.0; degrees <= 130.0; degrees += 2.0) {
        m_user->setArmRaise(QSkeletonData::RightSide, degrees);
        m_controller->onSkeletonDataChanged(m_user->nextFrame());
    }
    QVERIFY(slider->isSliderDown());
    QVERIFY2(slider->value() > grabbed + 50,
             qPrintable(QStringLiteral("%1 -> %2").arg(grabbed).arg(slider->value())));
    pose(down, down);
    QVERIFY(!slider->isSliderDown());
}

void tst_QSkeletonDataControllerInput::twoHandsTouchSequence()
{
    const QList<huxInputRecorder *> cells = showRecorderGrid(1, 1);
    huxInputRecorder *surface = cells.first();
    startInteraction();
    pose(forward, forward);
    for (double degrees = 92.0; degrees <= 100.0; degrees += 2.0) {
        m_user->setArmRaise(QSkeletonData::LeftSide, degrees)
            .setArmRaise(QSkeletonData::RightSide, degrees);
        m_controller->onSkeletonDataChanged(m_user->nextFrame());
    }
    pose(down, down);

    QVERIFY(surface->types.size() >= 3);
    QCOMPARE(surface->types.first(), QEvent::TouchBegin);
    QCOMPARE(surface->types.last(), QEvent::TouchEnd);
    QVERIFY(surface->types.contains(QEvent::TouchUpdate));
    QCOMPARE(surface->types.count(QEvent::TouchBegin), 1);
    QCOMPARE(surface->types.count(QEvent::TouchEnd), 1);
    for (const QList<QTouchEvent::TouchPoint> &points : surface->touches) {
        QCOMPARE(points.size(), 2);
        QCOMPARE(points[0].id(), int(QSkeletonData::LeftCenteredHand));
        QCOMPARE(points[1].id(), int(QSkeletonData::RightCenteredHand));
    }
    // the hands went up and down again: the points followed them
    qreal highest = surface->touches.first()[1].screenPos().y();
    for (const QList<QTouchEvent::TouchPoint> &points : surface->touches)
        highest = qMin(highest, points[1].screenPos().y());
    QVERIFY(highest < surface->touches.first()[1].screenPos().y());
    QVERIFY(surface->touches.last()[1].screenPos().y() > highest);
    QCOMPARE(surface->touches.last()[0].state(), Qt::TouchPointReleased);
}

void tst_QSkeletonDataControllerInput::eachHandReleasesItsOwnWidget()
{
    const QList<huxInputRecorder *> cells = showRecorderGrid(4, 4);
    startInteraction();
    // both arms point ahead, each at its own cell
    m_user->setArmRaise(QSkeletonData::LeftSide, forward)
        .setArmRaise(QSkeletonData::RightSide, forward);
    QSkeletonDataControllerPrivate::get(m_controller)->tracker.advance(m_user->nextFrame());
    // both arms interacting at once (the host can reset states by hand)
    emit m_controller->internalEnterLeftRightState();
    emit m_controller->internalLeftArmEnterFront();
    emit m_controller->internalRightArmEnterFront();
    int pressed = 0;
    for (const huxInputRecorder *cell : cells)
        pressed += cell->presses() > 0 ? 1 : 0;
    QCOMPARE(pressed, 2);
    emit m_controller->internalEnterDefault();
    for (const huxInputRecorder *cell : cells)
        QCOMPARE(cell->releases(), cell->presses());
}

void tst_QSkeletonDataControllerInput::rightHandLeadsWhenBothArmsInteract()
{
    showRecorderGrid(4, 4);
    QSkeletonDataControllerPrivate *d = QSkeletonDataControllerPrivate::get(m_controller);
    startInteraction();
    pose(down, forward);
    QVERIFY(d->machine.interactiveRightState->active());
    // the right arm moves aside without coming to rest, then the left arm comes forward
    m_user->setArmPose(QSkeletonData::RightSide, huxSyntheticUser::ArmSideways);
    for (double degrees = down; degrees <= forward; degrees += swingPerFrame) {
        m_user->setArmRaise(QSkeletonData::LeftSide, degrees);
        m_controller->onSkeletonDataChanged(m_user->nextFrame());
    }
    m_controller->onSkeletonDataChanged(m_user->nextFrame());
    QVERIFY(d->machine.interactiveRightState->active());
    QVERIFY(d->machine.interactiveLeftState->active());
    auto *rightWidget =
        static_cast<huxInputRecorder *>(d->input.handInput(QSkeletonData::RightSide).target());
    auto *leftWidget =
        static_cast<huxInputRecorder *>(d->input.handInput(QSkeletonData::LeftSide).target());
    QVERIFY(rightWidget && leftWidget && rightWidget != leftWidget);
    rightWidget->types.clear();
    leftWidget->types.clear();

    for (int frame = 0; frame < 10; ++frame)
        m_controller->onSkeletonDataChanged(m_user->nextFrame());
    QCOMPARE(rightWidget->types.count(QEvent::MouseMove), 10);
    QCOMPARE(leftWidget->types.count(QEvent::MouseMove), 0);
}

void tst_QSkeletonDataControllerInput::crossingArmIsRepressedAndPausedBriefly()
{
    const QList<huxInputRecorder *> cells = showRecorderGrid(1, 1);
    huxInputRecorder *surface = cells.first();
    QSkeletonDataControllerPrivate *d = QSkeletonDataControllerPrivate::get(m_controller);
    startInteraction();
    pose(down, forward);
    QCOMPARE(surface->presses(), 1);
    surface->types.clear();
    const long counted = m_controller->eventCount();

    // the right hand is pulled back toward the body: it leaves the interaction area
    QSkeletonData pulled = m_user->nextFrame();
    QSkeletonDataPoint hand = pulled.rightCenteredHand();
    hand.setVec(hand.lastVec() + QVector3D(0.0f, 0.0f, 60.0f));
    pulled.setRightCenteredHand(hand);
    m_controller->onSkeletonDataChanged(pulled);
    // the drag is pressed again where the hand is, and nothing moves this frame
    QCOMPARE(surface->types,
             QList<QEvent::Type>({ QEvent::MouseButtonRelease, QEvent::MouseButtonPress }));
    QCOMPARE(m_controller->eventCount(), counted + 1);
    QVERIFY(d->machine.interactiveRightState->active());
    // for 50 ms after leaving, the hand sends no moves; then the drag restarts once more
    m_controller->onSkeletonDataChanged(m_user->nextFrame());
    QCOMPARE(surface->types.count(QEvent::MouseMove), 0);
    QTRY_COMPARE(surface->presses(), 2);
    QCOMPARE(surface->releases(), 2);
    m_controller->onSkeletonDataChanged(m_user->nextFrame());
    QCOMPARE(surface->types.last(), QEvent::MouseMove);
}

void tst_QSkeletonDataControllerInput::bothArmsCrossingRestartTheTouchQuietly()
{
    huxInputRecorder *surface = showRecorderGrid(1, 1).first();
    const QState *touch =
        QSkeletonDataControllerPrivate::get(m_controller)->machine.touchInteractiveState;
    startInteraction();
    pose(forward, forward);
    QVERIFY(touch->active());
    QCOMPARE(surface->types.count(QEvent::TouchBegin), 1);
    surface->types.clear();
    const long counted = m_controller->eventCount();
    using C = QSkeletonDataController;
    QSignalSpy enterDefault(m_controller, &C::enterDefault);
    QSignalSpy leaveDefault(m_controller, &C::leaveDefault);
    QSignalSpy enterTouch(m_controller, &C::enterTouchInteractive);
    QSignalSpy leaveTouch(m_controller, &C::leaveTouchInteractive);

    // both hands are pulled back toward the body in one frame: both leave the interaction area
    pullHandsBack();
    // the touch sequence starts again where the hands are, and the host hears of no state change
    QCOMPARE(surface->types, QList<QEvent::Type>({ QEvent::TouchEnd, QEvent::TouchBegin }));
    QVERIFY(touch->active());
    QCOMPARE(enterDefault.count(), 0);
    QCOMPARE(leaveDefault.count(), 0);
    QCOMPARE(enterTouch.count(), 0);
    QCOMPARE(leaveTouch.count(), 0);
    // the end, the begin and the crossing itself
    QCOMPARE(m_controller->eventCount(), counted + 3);

    // the relays are back, each once: the end of the touch is announced once
    pose(down, down);
    QVERIFY(m_controller->inDefaultState());
    QCOMPARE(leaveTouch.count(), 1);
    QCOMPARE(enterDefault.count(), 1);
    QCOMPARE(enterTouch.count(), 0);
    QCOMPARE(surface->types.count(QEvent::TouchEnd), 2);
    QCOMPARE(surface->types.last(), QEvent::TouchEnd);
}

void tst_QSkeletonDataControllerInput::releaseOnlyEndsTheDrag()
{
    huxInputRecorder *surface = showRecorderGrid(1, 1).first();
    startInteraction();
    pose(down, forward);
    QCOMPARE(surface->presses(), 1);
    surface->types.clear();
    m_controller->resetMouseEvents(QSkeletonData::RightCenteredHand, true);
    QCOMPARE(surface->types, QList<QEvent::Type> { QEvent::MouseButtonRelease });
    // no moves with a button the widget was told is up, and no second release
    for (int frame = 0; frame < 5; ++frame)
        m_controller->onSkeletonDataChanged(m_user->nextFrame());
    pose(down, down);
    QCOMPARE(surface->types, QList<QEvent::Type> { QEvent::MouseButtonRelease });
    // the next push starts a drag again
    pose(down, forward);
    QCOMPARE(surface->presses(), 1);
}

void tst_QSkeletonDataControllerInput::handsTogetherMoveTouchPointsTogether()
{
    const QList<huxInputRecorder *> cells = showRecorderGrid(1, 1);
    huxInputRecorder *surface = cells.first();
    startInteraction();
    // both arms reach forward to meet in front of the chest
    auto handsMeet = [this]() {
        QSkeletonData frame = m_user->nextFrame();
        const float middle = frame.neck().vec().x();
        for (QSkeletonData::BodyPartType part :
             { QSkeletonData::LeftCenteredHand, QSkeletonData::RightCenteredHand }) {
            QSkeletonDataPoint hand = frame.bodyPart(part);
            hand.setVec(QVector3D(middle, hand.vec().y(), hand.vec().z()));
            hand.setLastVec(QVector3D(middle, hand.lastVec().y(), hand.lastVec().z()));
            frame.setBodyPart(part, hand);
        }
        m_controller->onSkeletonDataChanged(frame);
    };
    for (double degrees = down; degrees <= forward; degrees += swingPerFrame) {
        m_user->setArmRaise(QSkeletonData::LeftSide, degrees)
            .setArmRaise(QSkeletonData::RightSide, degrees);
        handsMeet();
    }
    handsMeet();
    QCOMPARE(surface->types.count(QEvent::TouchBegin), 1);
    const QList<QTouchEvent::TouchPoint> begun = surface->touches.first();
    QVERIFY(QLineF(begun[0].normalizedPos(), begun[1].normalizedPos()).length() < 0.15);
    // only the right hand rises a little: the points move together, keeping their spacing
    for (double degrees = 92.0; degrees <= 96.0; degrees += 2.0) {
        m_user->setArmRaise(QSkeletonData::RightSide, degrees);
        handsMeet();
    }
    QCOMPARE(surface->types.last(), QEvent::TouchUpdate);
    const QList<QTouchEvent::TouchPoint> moved = surface->touches.last();
    const QPointF leftStep = moved[0].screenPos() - moved[0].lastScreenPos();
    const QPointF rightStep = moved[1].screenPos() - moved[1].lastScreenPos();
    QVERIFY(!leftStep.isNull());
    QCOMPARE(leftStep, rightStep);
    QCOMPARE(moved[0].scenePos(), moved[0].screenPos());
}

void tst_QSkeletonDataControllerInput::unreliableArmHoldsTouchUpdatesBack()
{
    const QList<huxInputRecorder *> cells = showRecorderGrid(1, 1);
    huxInputRecorder *surface = cells.first();
    QSkeletonDataControllerPrivate *d = QSkeletonDataControllerPrivate::get(m_controller);
    startInteraction();
    pose(forward, forward);
    QVERIFY(d->machine.touchInteractiveState->active());
    const int updates = surface->types.count(QEvent::TouchUpdate);
    const QPointF before = d->input.touchInput().touchPoints()[1].screenPos();
    // the left arm loses its tracking for a frame while the right hand rises
    m_user->setConfidence(QSkeletonData::LeftElbow, 0.0)
        .setArmRaise(QSkeletonData::RightSide, 110.0);
    m_controller->onSkeletonDataChanged(m_user->nextFrame());
    QVERIFY(d->machine.touchInteractiveState->active());
    QCOMPARE(surface->types.count(QEvent::TouchUpdate), updates);
    // the stored points still followed the hands
    QVERIFY(d->input.touchInput().touchPoints()[1].screenPos().y() < before.y());
    m_user->setConfidence(QSkeletonData::LeftElbow, 1.0);
    m_controller->onSkeletonDataChanged(m_user->nextFrame());
    QCOMPARE(surface->types.count(QEvent::TouchUpdate), updates + 1);
}

void tst_QSkeletonDataControllerInput::receiverChangeEndsOpenInput()
{
    const QList<huxInputRecorder *> cells = showRecorderGrid(1, 1);
    huxInputRecorder *surface = cells.first();
    startInteraction();
    pose(down, forward);
    QCOMPARE(surface->presses(), 1);
    m_controller->setReceiver(nullptr);
    QCOMPARE(surface->releases(), 1);
    // the state's own end later sends nothing more
    pose(down, down);
    QCOMPARE(surface->releases(), 1);

    m_controller->setReceiver(m_receiver.data());
    pose(forward, forward);
    QCOMPARE(surface->types.count(QEvent::TouchBegin), 1);
    QCOMPARE(surface->types.count(QEvent::TouchEnd), 0);
    QWidget other;
    m_controller->setReceiver(&other);
    QCOMPARE(surface->types.last(), QEvent::TouchEnd);
    QCOMPARE(surface->types.count(QEvent::TouchEnd), 1);
}

void tst_QSkeletonDataControllerInput::stoppingInteractionReleasesFirst()
{
    const QList<huxInputRecorder *> cells = showRecorderGrid(1, 1);
    huxInputRecorder *surface = cells.first();
    startInteraction();
    pose(down, forward);
    QCOMPARE(surface->presses(), 1);
    int releasesWhenStopped = -1;
    connect(m_controller, &QSkeletonDataController::interactiveStateChanged, surface,
            [&]() { releasesWhenStopped = surface->releases(); });
    m_controller->setInteractive(false);
    QCOMPARE(releasesWhenStopped, 1);
}

void tst_QSkeletonDataControllerInput::destroyedControllerEndsOpenInput_data()
{
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("right");
    QTest::addColumn<QEvent::Type>("end");
    QTest::newRow("drag") << down << forward << QEvent::MouseButtonRelease;
    QTest::newRow("touch") << forward << forward << QEvent::TouchEnd;
}

void tst_QSkeletonDataControllerInput::destroyedControllerEndsOpenInput()
{
    QFETCH(double, left);
    QFETCH(double, right);
    QFETCH(QEvent::Type, end);
    huxInputRecorder *surface = showRecorderGrid(1, 1).first();
    startInteraction();
    pose(left, right);
    QVERIFY(QSkeletonDataControllerPrivate::get(m_controller)->machine.isInInteractiveState());
    // the hands leave the interaction area: their pauses are still running at the end
    pullHandsBack();
    surface->types.clear();
    QSkeletonDataController::destroy();
    // the widget is not left with a button down or a touch running
    QCOMPARE(surface->types, QList<QEvent::Type> { end });
}

QTEST_MAIN(tst_QSkeletonDataControllerInput)
#include "tst_QSkeletonDataControllerInput.moc"
