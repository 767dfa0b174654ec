#include "QVeltapTouchDataController.h"
#include "QVeltaptouchHandPoseDetector.h"
#include "huxFingerHoverEvent.h"
#include "huxHoverControllerHarness.h"
#include "huxInputRecorder.h"
#include "huxScriptedVeltapTouchProducer.h"

#include <QDeadlineTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace huxHoverControllerHarness;
using Producer = QAbstractVeltapTouchController;

namespace {
// what a receiver got: its mouse and touch events, and its hover events with their points
class Recorder : public huxInputRecorder
{
public:
    using huxInputRecorder::huxInputRecorder;
    QList<QList<huxFingerHoverEvent::FingerPoint>> hoverPoints;

protected:
    bool event(QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != huxFingerHoverEvent::FingerHoverBeginType
            && type != huxFingerHoverEvent::FingerHoverUpdateType
            && type != huxFingerHoverEvent::FingerHoverEndType)
            return huxInputRecorder::event(event);
        types << type;
        hoverPoints << static_cast<huxFingerHoverEvent *>(event)->fingerPoints();
        return true;
    }
};

const QEvent::Type begin = huxFingerHoverEvent::FingerHoverBeginType;
const QEvent::Type update = huxFingerHoverEvent::FingerHoverUpdateType;
const QEvent::Type end = huxFingerHoverEvent::FingerHoverEndType;

// a shown receiver with a controller bound to a scripted producer
struct Scene
{
    explicit Scene(Producer::ControllerType kind = Producer::INTEL)
        : producer(kind)
    {
        receiver.setGeometry(0, 0, 500, 400);
        child = new Recorder(&receiver);
        child->setGeometry(200, 200, 200, 150);
        controller.setProducer(&producer);
        controller.setReceiver(&receiver);
    }
    bool ready()
    {
        receiver.show();
        return QTest::qWaitForWindowExposed(&receiver) && waitUntilStarted(controller);
    }
    // a finger over the global position of `local` in `widget`, y in front of the plane
    QVeltapTouchData::Finger at(int id, const QWidget *widget, const QPoint &local, double y)
    {
        const QPoint global = widget->mapToGlobal(local);
        return pointing(id, global.x(), y, global.y());
    }
    void deliver(const QVeltapTouchData &data) { producer.deliver(data); }

    huxScriptedVeltapTouchProducer producer;
    huxTestHoverController controller;
    Recorder receiver;
    Recorder *child = nullptr;
};

// a scene whose controller has a secondary on a second producer
struct PairedScene : Scene
{
    PairedScene()
    {
        controller.setSecondaryProducer(&secondProducer);
        secondary = controller.secondaryController();
    }
    bool ready() { return Scene::ready() && waitUntilStarted(*secondary); }

    huxScriptedVeltapTouchProducer secondProducer;
    QVeltapTouchDataController *secondary = nullptr;
};

// what a hand in front of the screen does
enum Hand { NoHand, Hovering, Touching, TwoTouching };
} // namespace

class tst_QVeltapTouchDataControllerEvents : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void hoverFollowsTheFingerUntilItGoes();
    void oneFingerClicksAButton();
    void oneFingerDragsASlider();
    void gripFactorFollowsTheHandSpeed_data();
    void gripFactorFollowsTheHandSpeed();
    void stillOpenHandIsDetected();
    void fastHandRestartsTheOpenHandDetection();
    void blockingReleasesAndPressesAgain();
    void switchingOffReleasesWithoutANewPress_data();
    void switchingOffReleasesWithoutANewPress();
    void switchingOffEndsTheHover();
    void switchedOffPairStaysOff_data();
    void switchedOffPairStaysOff();
    void twoFingersMakeATouchSequence();
    void touchFingerMissingForAFrameGoesOnWhereItStood();
    void everyTouchBeginIsEnded_data();
    void everyTouchBeginIsEnded();
    void deletedReceiverGetsNothing();
    void receiverChangeEndsOpenInput_data();
    void receiverChangeEndsOpenInput();
    void destroyedControllerEndsOpenInput_data();
    void destroyedControllerEndsOpenInput();
};

void tst_QVeltapTouchDataControllerEvents::initTestCase()
{
    storePixelCalibration(QVeltapTouchDataController::Primary);
    storePixelCalibration(QVeltapTouchDataController::Secondary);
}

void tst_QVeltapTouchDataControllerEvents::hoverFollowsTheFingerUntilItGoes()
{
    Scene scene;
    QVERIFY(scene.ready());
    Recorder &r = scene.receiver;
    scene.deliver(frame({ pointing(1, 100, -30, 100) }));
    scene.deliver(frame({ pointing(1, 110, -30, 100) }));
    QCOMPARE(r.types, (QList<QEvent::Type> { begin, update }));
    QCOMPARE(r.hoverPoints.last().first().screenPosition, QPoint(110, 100));
    QCOMPARE(r.hoverPoints.last().first().proximity, 0.9 * 70 / 95);

    // a frame without a finger ends the hover
    scene.deliver(frame({}));
    QCOMPARE(r.types.mid(2), (QList<QEvent::Type> { end }));
    QCOMPARE(r.hoverPoints.last().first().id, 1);
}

void tst_QVeltapTouchDataControllerEvents::oneFingerClicksAButton()
{
    Scene scene;
    auto *button = new QPushButton(QStringLiteral("OK"), &scene.receiver);
    button->setGeometry(20, 20, 120, 40);
    QVERIFY(scene.ready());
    QSignalSpy clicked(button, &QPushButton::clicked);
    const QPoint middle = button->rect().center();
    scene.deliver(frame({ scene.at(1, button, middle, -30) }));
    scene.deliver(frame({ scene.at(1, button, middle, 0) }));
    QVERIFY(button->isDown());
    scene.deliver(frame({ scene.at(1, button, middle + QPoint(3, 2), 0) }));
    scene.deliver(frame({ scene.at(1, button, middle, -30) }));
    QCOMPARE(clicked.count(), 1);
    QVERIFY(!button->isDown());
}

void tst_QVeltapTouchDataControllerEvents::oneFingerDragsASlider()
{
    Scene scene;
    auto *slider = new QSlider(Qt::Horizontal, &scene.receiver);
    slider->setGeometry(20, 100, 400, 30);
    slider->setRange(0, 100);
    QVERIFY(scene.ready());
    QSignalSpy positions(&scene.controller, &QVeltapTouchDataController::fingerPositionChanged);
    const int y = slider->height() / 2;
    scene.deliver(frame({ scene.at(1, slider, QPoint(4, y), 0) }));
    for (int x = 20; x <= 200; x += 20)
        scene.deliver(frame({ scene.at(1, slider, QPoint(x, y), 0) }));
    QVERIFY2(slider->value() > 35 && slider->value() < 65,
             qPrintable(QString::number(slider->value())));
    QCOMPARE(positions.last().first().toPointF().toPoint(), slider->mapToGlobal(QPoint(200, y)));
    scene.deliver(frame({ scene.at(1, slider, QPoint(200, y), -30) }));
    QVERIFY(!slider->isSliderDown());
}

void tst_QVeltapTouchDataControllerEvents::gripFactorFollowsTheHandSpeed_data()
{
    QTest::addColumn<QVector3D>("speed");
    QTest::addColumn<int>("swipe");
    QTest::addColumn<double>("factor");
    QTest::newRow("still hand") << QVector3D(0, 0, 0) << int(QVeltapTouchData::SwipeRight) << 1.0;
    // speed 5: weight 2^-1; (3/5)^3 of the rest
    QTest::newRow("slow hand") << QVector3D(3, 4, 0) << int(QVeltapTouchData::NoSwipe)
                               << 0.216 * 0.5 + 0.5;
    QTest::newRow("swiping right")
        << QVector3D(3, 4, 0) << int(QVeltapTouchData::SwipeRight) << 0.0;
    QTest::newRow("swiping left") << QVector3D(-3, 4, 0) << int(QVeltapTouchData::SwipeLeft) << 0.0;
    QTest::newRow("left against a right swipe")
        << QVector3D(-3, 4, 0) << int(QVeltapTouchData::SwipeRight) << 0.216 * 0.5 + 0.5;
}

void tst_QVeltapTouchDataControllerEvents::gripFactorFollowsTheHandSpeed()
{
    QFETCH(QVector3D, speed);
    QFETCH(int, swipe);
    QFETCH(double, factor);
    Scene scene;
    QVERIFY(scene.ready());
    auto finger = scene.at(1, scene.child, QPoint(10, 10), 0);
    finger.handSpeed = speed;
    finger.swipeDirection = swipe;
    scene.deliver(frame({ finger }));
    QVERIFY(qAbs(scene.controller.gripFactor() - factor) < 1e-6);
    finger.fingerTip.setY(-40);
    scene.deliver(frame({ finger }));
    QCOMPARE(scene.controller.gripFactor(), 1.0); // released
}

void tst_QVeltapTouchDataControllerEvents::stillOpenHandIsDetected()
{
    Scene scene;
    QVERIFY(scene.ready());
    QSignalSpy detected(&scene.controller, &QVeltapTouchDataController::staticHandOpenPoseDetected);
    // frames at the sensor's pace, until the detection completes (a late frame restarts it)
    QDeadlineTimer deadline(30000);
    while (detected.isEmpty() && !deadline.hasExpired()) {
        scene.deliver(frame({ open(1, 100, -30, 100) }));
        detected.wait(30);
    }
    QCOMPARE(detected.count(), 1);
    QCOMPARE(activeStates(scene.controller), QStringLiteral("OPEN,OPEN DEFAULT"));
}

void tst_QVeltapTouchDataControllerEvents::fastHandRestartsTheOpenHandDetection()
{
    Scene scene;
    QVERIFY(scene.ready());
    auto *detector = scene.controller.findChild<QVeltaptouchHandPoseDetector *>();
    QVERIFY(detector);
    QSignalSpy started(detector, &QVeltaptouchHandPoseDetector::started);
    QSignalSpy canceled(detector, &QVeltaptouchHandPoseDetector::canceled);
    auto hand = open(1, 100, -30, 100);
    scene.deliver(frame({ hand }));
    QCOMPARE(started.count(), 1);
    // up to the limit the hand counts as still
    hand.handSpeed = QVector3D(3, 4, 0);
    scene.deliver(frame({ hand }));
    QVERIFY(detector->isActive());
    QCOMPARE(canceled.count(), 0);
    // a faster hand ends the detection at once
    hand.handSpeed = QVector3D(3, 4.1f, 0);
    scene.deliver(frame({ hand }));
    QVERIFY(!detector->isActive());
    QCOMPARE(canceled.count(), 1);
    QCOMPARE(canceled.first().first().toInt(), int(QVeltapTouchData::OpenHorizontal));
    // slow again, it starts afresh
    hand.handSpeed = QVector3D();
    scene.deliver(frame({ hand }));
    QCOMPARE(started.count(), 2);
}

void tst_QVeltapTouchDataControllerEvents::blockingReleasesAndPressesAgain()
{
    Scene scene;
    QVERIFY(scene.ready());
    QSignalSpy ended(&scene.controller, &QVeltapTouchDataController::blockInteractionEnded);
    const auto touch = frame({ scene.at(1, scene.child, QPoint(10, 10), 0) });
    scene.deliver(touch);
    QCOMPARE(scene.child->types,
             (QList<QEvent::Type> { QEvent::MouseButtonPress, QEvent::MouseMove }));

    scene.controller.blockInteractions(50);
    QCOMPARE(scene.child->types.last(), QEvent::MouseButtonRelease);
    scene.deliver(touch); // no move while blocked
    QCOMPARE(scene.child->types.size(), 3);
    QTRY_COMPARE(ended.count(), 1);
    QCOMPARE(scene.child->types.last(), QEvent::MouseButtonPress);
}

void tst_QVeltapTouchDataControllerEvents::switchingOffReleasesWithoutANewPress_data()
{
    QTest::addColumn<bool>("openHand");
    QTest::newRow("pointing hand") << false;
    QTest::newRow("open hand") << true;
}

void tst_QVeltapTouchDataControllerEvents::switchingOffReleasesWithoutANewPress()
{
    QFETCH(bool, openHand);
    Scene scene;
    QVERIFY(scene.ready());
    auto finger = scene.at(1, scene.child, QPoint(10, 10), 0);
    if (openHand)
        finger.handPose = QVeltapTouchData::OpenHorizontal;
    scene.deliver(frame({ finger }));
    QCOMPARE(scene.child->types.first(), QEvent::MouseButtonPress);
    scene.controller.setInteractive(false);
    QCOMPARE(scene.child->types.last(), QEvent::MouseButtonRelease);
    QCOMPARE(scene.child->types.count(QEvent::MouseButtonPress), 1);

    // after a restart a new touch presses with its own finger
    scene.controller.setInteractive(true);
    QVERIFY(waitUntilStarted(scene.controller));
    finger.id = 2;
    scene.deliver(frame({ finger }));
    QCOMPARE(scene.child->types.count(QEvent::MouseButtonPress), 2);
}

void tst_QVeltapTouchDataControllerEvents::switchingOffEndsTheHover()
{
    Scene scene;
    QVERIFY(scene.ready());
    Recorder &r = scene.receiver;
    scene.deliver(frame({ pointing(4, 100, -30, 100) }));
    QCOMPARE(r.types, (QList<QEvent::Type> { begin }));
    scene.controller.setInteractive(false);
    QCOMPARE(r.types, (QList<QEvent::Type> { begin, end }));
    QCOMPARE(r.hoverPoints.last().first().id, 4);
}

void tst_QVeltapTouchDataControllerEvents::switchedOffPairStaysOff_data()
{
    QTest::addColumn<bool>("primaryFirst");
    QTest::addColumn<int>("primaryHand");
    QTest::addColumn<int>("secondaryHand");
    const QList<QPair<Hand, Hand>> hands {
        { NoHand, NoHand },      { Touching, NoHand },    { NoHand, Touching },
        { TwoTouching, NoHand }, { NoHand, TwoTouching }, { Hovering, NoHand },
        { NoHand, Hovering },    { Touching, Touching },
    };
    const char *names[] = { "no hand", "hovering", "touching", "two touching" };
    for (const bool primaryFirst : { true, false }) {
        for (const auto &hand : hands) {
            QTest::addRow("%s first, primary %s, secondary %s",
                          primaryFirst ? "primary" : "secondary", names[hand.first],
                          names[hand.second])
                << primaryFirst << int(hand.first) << int(hand.second);
        }
    }
}

// The host switches both controllers of a pair off, one after the other.
// Whatever each saw, what was pressed, touched or hovered is ended once, no
// controller comes back on, and hands in front of both afterwards reach
// nothing.
void tst_QVeltapTouchDataControllerEvents::switchedOffPairStaysOff()
{
    QFETCH(bool, primaryFirst);
    QFETCH(int, primaryHand);
    QFETCH(int, secondaryHand);
    PairedScene scene;
    QVERIFY(scene.ready());
    Recorder *child = scene.child;
    const auto handFrame = [&scene, child](int hand) {
        switch (hand) {
        case Hovering:
            return frame({ scene.at(1, child, QPoint(10, 10), -30) });
        case Touching:
            return frame({ scene.at(1, child, QPoint(10, 10), 0) });
        case TwoTouching:
            return frame(
                { scene.at(1, child, QPoint(10, 10), 0), scene.at(2, child, QPoint(50, 20), 0) });
        }
        return frame({});
    };
    // the secondary's hand first: the primary's, when it comes, takes over
    if (secondaryHand != NoHand)
        scene.secondProducer.deliver(handFrame(secondaryHand));
    if (primaryHand != NoHand)
        scene.deliver(handFrame(primaryHand));

    QVeltapTouchDataController *first = primaryFirst ? &scene.controller : scene.secondary;
    QVeltapTouchDataController *second = primaryFirst ? scene.secondary : &scene.controller;
    const bool secondWasOn = second->isInteractive();
    first->setInteractive(false);
    const bool secondIsOn = second->isInteractive();
    second->setInteractive(false);
    for (int i = 0; i < 2; ++i) {
        scene.secondProducer.deliver(handFrame(Touching));
        scene.deliver(handFrame(Touching));
    }

    const QList<int> givenHands { primaryHand, secondaryHand };
    const QList<QEvent::Type> childTypes = child->types;
    const QList<QEvent::Type> receiverTypes = scene.receiver.types;
    QCOMPARE(childTypes.count(QEvent::MouseButtonPress), givenHands.count(Touching));
    QCOMPARE(childTypes.count(QEvent::MouseButtonRelease), givenHands.count(Touching));
    QCOMPARE(childTypes.count(QEvent::TouchBegin), givenHands.count(TwoTouching));
    QCOMPARE(childTypes.count(QEvent::TouchEnd), givenHands.count(TwoTouching));
    const int hands = 2 - givenHands.count(NoHand);
    QCOMPARE(receiverTypes.count(begin), hands);
    QCOMPARE(receiverTypes.count(end), hands);
    // switching one off turned no other on
    QCOMPARE(secondIsOn, secondWasOn);
    QVERIFY(!scene.controller.isInteractive());
    QVERIFY(!scene.secondary->isInteractive());
}

void tst_QVeltapTouchDataControllerEvents::twoFingersMakeATouchSequence()
{
    Scene scene;
    QVERIFY(scene.ready());
    Recorder *child = scene.child;
    scene.deliver(
        frame({ scene.at(1, child, QPoint(10, 10), 0), scene.at(2, child, QPoint(50, 20), 0),
                scene.at(3, child, QPoint(90, 20), 0) }));
    // the frame that begins the sequence also updates it
    QCOMPARE(child->types, (QList<QEvent::Type> { QEvent::TouchBegin, QEvent::TouchUpdate }));
    QCOMPARE(child->touches.first().size(), 2);
    const QTouchEvent::TouchPoint first = child->touches.first().first();
    QCOMPARE(first.id(), 1);
    QCOMPARE(first.pos().toPoint(), QPoint(10, 10));
    QCOMPARE(first.screenPos().toPoint(), child->mapToGlobal(QPoint(10, 10)));
    QCOMPARE(first.state(), Qt::TouchPointPressed);

    scene.deliver(
        frame({ scene.at(1, child, QPoint(20, 10), 0), scene.at(2, child, QPoint(60, 20), 0) }));
    QCOMPARE(child->types.last(), QEvent::TouchUpdate);
    QCOMPARE(child->touches.last().at(1).pos().toPoint(), QPoint(60, 20));
    QCOMPARE(child->touches.last().at(1).lastPos().toPoint(), QPoint(50, 20));

    scene.deliver(frame({ scene.at(1, child, QPoint(20, 10), -40) }));
    QCOMPARE(child->types.last(), QEvent::TouchEnd);
    QCOMPARE(child->touches.last().size(), 2);
    QCOMPARE(child->touches.last().at(0).state(), Qt::TouchPointReleased);
    QCOMPARE(child->touches.last().at(1).pos().toPoint(), QPoint(60, 20));
}

void tst_QVeltapTouchDataControllerEvents::touchFingerMissingForAFrameGoesOnWhereItStood()
{
    Scene scene;
    QVERIFY(scene.ready());
    Recorder *child = scene.child;
    // held touch points: the fingers move, the points stay where they began
    scene.controller.setBlockInteractionsOnHandMotion(QVeltapTouchData::PrimaryMotion, true);
    QVERIFY(scene.controller.areInteractionsBlockedOnHandMotion(QVeltapTouchData::PrimaryMotion));
    QVERIFY(
        !scene.controller.areInteractionsBlockedOnHandMotion(QVeltapTouchData::SecondaryMotion));
    const auto fingersAt = [&scene, child](const QList<int> &ids, int shift) {
        QVeltapTouchData data;
        for (int id : ids) {
            auto finger = scene.at(id, child, QPoint(40 * id + shift, 20), 0);
            finger.motion = QVeltapTouchData::PrimaryMotion;
            data.appendFingerData(finger);
        }
        return data;
    };
    scene.deliver(fingersAt({ 1, 2, 3 }, 0));
    QCOMPARE(child->types.first(), QEvent::TouchBegin);
    QCOMPARE(child->touches.first().at(1).id(), 2);
    QCOMPARE(child->touches.first().at(1).pos().toPoint(), QPoint(80, 20));
    // finger 2 is lost for a few frames; the third finger keeps two fingers touching
    for (int shift = 10; shift <= 40; shift += 10)
        scene.deliver(fingersAt({ 1, 3 }, shift));
    scene.deliver(fingersAt({ 1, 2, 3 }, 50));
    QCOMPARE(child->types.count(QEvent::TouchBegin), 1);
    QCOMPARE(child->types.last(), QEvent::TouchUpdate);
    QCOMPARE(child->touches.last().at(1).id(), 2);
    QCOMPARE(child->touches.last().at(1).pos().toPoint(), QPoint(80, 20));
}

void tst_QVeltapTouchDataControllerEvents::everyTouchBeginIsEnded_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("byTimeout");
    QTest::newRow("FOGALE, hand lifted") << int(Producer::FOGALE) << false;
    QTest::newRow("FOGALE, hand gone") << int(Producer::FOGALE) << true;
    QTest::newRow("INTEL, hand lifted") << int(Producer::INTEL) << false;
}

void tst_QVeltapTouchDataControllerEvents::everyTouchBeginIsEnded()
{
    QFETCH(int, kind);
    QFETCH(bool, byTimeout);
    Scene scene(static_cast<Producer::ControllerType>(kind));
    QVERIFY(scene.ready());
    Recorder *child = scene.child;
    const auto two =
        frame({ scene.at(1, child, QPoint(10, 10), 0), scene.at(2, child, QPoint(50, 20), 0) });
    const auto one = frame({ scene.at(1, child, QPoint(12, 10), 0) });
    for (const auto &data : { two, one, two, two, one, one, two })
        scene.deliver(data);
    if (byTimeout)
        QTRY_COMPARE_WITH_TIMEOUT(activeStates(scene.controller), QStringLiteral("DEFAULT"), 10000);
    else
        scene.deliver(frame({ scene.at(1, child, QPoint(12, 10), -50) }));
    QVERIFY(child->types.count(QEvent::TouchBegin) >= 2);
    QCOMPARE(child->types.count(QEvent::TouchEnd), child->types.count(QEvent::TouchBegin));
    QCOMPARE(child->types.last(), QEvent::TouchEnd);
}

void tst_QVeltapTouchDataControllerEvents::deletedReceiverGetsNothing()
{
    Scene scene;
    QVERIFY(scene.ready());
    auto *receiver = new QWidget;
    auto *child = new QWidget(receiver);
    child->setGeometry(0, 0, 400, 400);
    scene.controller.setReceiver(receiver);
    scene.deliver(frame({ pointing(1, 100, 0, 100) }));
    delete receiver;
    QVERIFY(!scene.controller.receiver());
    scene.deliver(frame({ pointing(1, 100, -30, 100) }));
    scene.deliver(frame({ pointing(1, 100, 0, 100), pointing(2, 200, 0, 100) }));
    scene.deliver(frame({}));
}

void tst_QVeltapTouchDataControllerEvents::receiverChangeEndsOpenInput_data()
{
    QTest::addColumn<int>("touchingFingers");
    QTest::addColumn<QEvent::Type>("opened");
    QTest::addColumn<QEvent::Type>("ended");
    QTest::newRow("mouse press") << 1 << QEvent::MouseButtonPress << QEvent::MouseButtonRelease;
    QTest::newRow("touch sequence") << 2 << QEvent::TouchBegin << QEvent::TouchEnd;
}

void tst_QVeltapTouchDataControllerEvents::receiverChangeEndsOpenInput()
{
    QFETCH(int, touchingFingers);
    QFETCH(QEvent::Type, opened);
    QFETCH(QEvent::Type, ended);
    Scene scene;
    QVERIFY(scene.ready());
    const auto first = scene.at(1, scene.child, QPoint(10, 10), 0);
    const auto second = scene.at(2, scene.child, QPoint(50, 10), 0);
    const QVeltapTouchData touching =
        touchingFingers == 1 ? frame({ first }) : frame({ first, second });
    scene.deliver(touching);
    QCOMPARE(scene.child->types.first(), opened);

    // the host moves the interaction to another window while the finger still touches
    QWidget otherWindow;
    scene.controller.setReceiver(&otherWindow);
    QCOMPARE(scene.child->types.last(), ended);
    QCOMPARE(scene.child->types.count(ended), 1);
    QCOMPARE(scene.receiver.types.last(), end);

    // the finger stays down: nothing more reaches the old window
    const int seen = scene.child->types.size();
    scene.deliver(touching);
    scene.deliver(frame({}));
    QCOMPARE(scene.child->types.size(), seen);
}

void tst_QVeltapTouchDataControllerEvents::destroyedControllerEndsOpenInput_data()
{
    receiverChangeEndsOpenInput_data();
}

void tst_QVeltapTouchDataControllerEvents::destroyedControllerEndsOpenInput()
{
    QFETCH(int, touchingFingers);
    QFETCH(QEvent::Type, opened);
    QFETCH(QEvent::Type, ended);
    Scene scene;
    QVERIFY(scene.ready());
    scene.controller.setReceiver(nullptr);
    huxScriptedVeltapTouchProducer producer(Producer::INTEL);
    auto controller = std::make_unique<huxTestHoverController>();
    controller->setProducer(&producer);
    controller->setReceiver(&scene.receiver);
    QVERIFY(waitUntilStarted(*controller));
    const auto first = scene.at(1, scene.child, QPoint(10, 10), 0);
    const auto second = scene.at(2, scene.child, QPoint(50, 10), 0);
    producer.deliver(touchingFingers == 1 ? frame({ first }) : frame({ first, second }));
    QCOMPARE(scene.child->types.first(), opened);

    // the controller goes while the finger still touches
    controller.reset();
    QCOMPARE(scene.child->types.last(), ended);
    QCOMPARE(scene.child->types.count(ended), 1);
    QCOMPARE(scene.receiver.types.last(), end); // nor does the receiver keep hovering
}

QTEST_MAIN(tst_QVeltapTouchDataControllerEvents)
#include "tst_QVeltapTouchDataControllerEvents.moc"
