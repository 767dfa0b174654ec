#include "QSkeletonDataMouseEvent.h"
#include "huxInputRecorder.h"
#include "huxSkeletonControllerSettings_p.h"
#include "huxSkeletonInputDriver_p.h"
#include "huxSkeletonScreenMapping_p.h"
#include "huxSkeletonUserTracker_p.h"
#include "huxSyntheticUser.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

namespace {
using C = QSkeletonDataController;

// records what it is sent; mouse events must come wrapped, as the host's widgets expect
class WrappedInputRecorder : public huxInputRecorder
{
public:
    int plainMouseEvents = 0;
    QList<Qt::MouseButtons> buttons;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QSkeletonDataMouseEvent::EventType) {
            QMouseEvent *mouse = static_cast<QSkeletonDataMouseEvent *>(event)->mouseEvent();
            buttons << mouse->buttons();
            return huxInputRecorder::event(mouse);
        }
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove
            || event->type() == QEvent::MouseButtonRelease)
            ++plainMouseEvents;
        return huxInputRecorder::event(event);
    }
};
} // namespace

// The driver on a receiver over the whole screen, filled by one recorder; the
// hands come from a synthetic user through the tracker, as the controller feeds it.
class tst_huxSkeletonInputDriver : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void dragOfEachHand_data();
    void dragOfEachHand();
    void nothingUnderTheHandGetsNothing();
    void touchSequence();
    void repressRestartsTheDragOnItsWidget();
    void receiverChangeEndsOpenInput();

private:
    // the user with both arms raised so far, as the current skeleton
    void advance(double left, double right);

    huxSkeletonControllerSettings m_settings;
    QScopedPointer<QObject> m_owner;
    QScopedPointer<huxSkeletonScreenMapping> m_mapping;
    QScopedPointer<huxSkeletonUserTracker> m_tracker;
    QScopedPointer<huxSkeletonInputDriver> m_driver;
    QScopedPointer<QWidget> m_receiver;
    WrappedInputRecorder *m_surface = nullptr;
    QScopedPointer<huxSyntheticUser> m_user;
};

void tst_huxSkeletonInputDriver::init()
{
    m_owner.reset(new QObject);
    m_mapping.reset(new huxSkeletonScreenMapping(m_settings, m_owner.data()));
    m_tracker.reset(new huxSkeletonUserTracker);
    m_driver.reset(new huxSkeletonInputDriver(*m_mapping, *m_tracker));
    m_receiver.reset(new QWidget);
    auto *layout = new QVBoxLayout(m_receiver.data());
    layout->setContentsMargins(0, 0, 0, 0);
    m_surface = new WrappedInputRecorder;
    layout->addWidget(m_surface);
    m_receiver->setGeometry(QGuiApplication::primaryScreen()->geometry());
    m_receiver->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_receiver.data()));
    m_driver->setReceiver(m_receiver.data());
    m_user.reset(new huxSyntheticUser(1));
}

void tst_huxSkeletonInputDriver::cleanup()
{
    m_driver.reset();
    m_receiver.reset();
    m_tracker.reset();
    m_mapping.reset();
    m_owner.reset();
}

void tst_huxSkeletonInputDriver::advance(double left, double right)
{
    m_user->setArmRaise(QSkeletonData::LeftSide, left).setArmRaise(QSkeletonData::RightSide, right);
    m_tracker->advance(m_user->nextFrame());
}

void tst_huxSkeletonInputDriver::dragOfEachHand_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("state");
    QTest::newRow("left") << int(QSkeletonData::LeftSide) << int(C::LeftInteractiveState);
    QTest::newRow("right") << int(QSkeletonData::RightSide) << int(C::RightInteractiveState);
}

void tst_huxSkeletonInputDriver::dragOfEachHand()
{
    QFETCH(int, side);
    QFETCH(int, state);
    const auto hand = QSkeletonData::QSkeletonSide(side);
    const auto leading = C::InteractiveState(state);
    const bool left = hand == QSkeletonData::LeftSide;
    advance(90.0, 90.0);
    m_tracker->anchor();
    m_driver->press(hand);
    QVERIFY(m_driver->isPressed());
    QCOMPARE(m_surface->types, QList<QEvent::Type> { QEvent::MouseButtonPress });
    QCOMPARE(m_driver->handInput(hand).target(), m_surface);
    QCOMPARE(m_driver->eventCount(), 1L);

    // the hand rises: its drag moves; held back, it sends nothing
    advance(100.0, 100.0);
    m_driver->follow(leading, false, false);
    QCOMPARE(m_surface->types.count(QEvent::MouseMove), 1);
    advance(105.0, 105.0);
    m_driver->follow(leading, left, !left);
    QCOMPARE(m_surface->types.count(QEvent::MouseMove), 1);
    // the other hand held back does not stop it
    advance(110.0, 110.0);
    m_driver->follow(leading, !left, left);
    QCOMPARE(m_surface->types.count(QEvent::MouseMove), 2);
    // a lost arm sends nothing either
    m_user->setConfidence(left ? QSkeletonData::LeftElbow : QSkeletonData::RightElbow, 0.0);
    advance(115.0, 115.0);
    m_driver->follow(leading, false, false);
    QCOMPARE(m_surface->types.count(QEvent::MouseMove), 2);

    m_driver->release(hand);
    QVERIFY(!m_driver->isPressed());
    QCOMPARE(m_surface->types.last(), QEvent::MouseButtonRelease);
    QCOMPARE(m_surface->buttons.first(), Qt::MouseButtons(Qt::LeftButton));
    QCOMPARE(m_surface->buttons.last(), Qt::MouseButtons(Qt::NoButton));
    QCOMPARE(m_surface->plainMouseEvents, 0);
    QCOMPARE(m_driver->eventCount(), 2L);
    // the sequence is over: following sends nothing more
    m_driver->follow(leading, false, false);
    QCOMPARE(m_surface->types.size(), 4);
}

void tst_huxSkeletonInputDriver::nothingUnderTheHandGetsNothing()
{
    QWidget empty;
    empty.setGeometry(QGuiApplication::primaryScreen()->geometry());
    m_driver->setReceiver(&empty);
    advance(90.0, 90.0);
    m_tracker->anchor();
    m_driver->press(QSkeletonData::RightSide);
    m_driver->beginTouch();
    QVERIFY(!m_driver->handInput(QSkeletonData::RightSide).target());
    QVERIFY(!m_driver->touchInput().target());
    m_driver->release(QSkeletonData::RightSide);
    m_driver->endTouch();
    QCOMPARE(m_driver->eventCount(), 0L);
    QVERIFY(m_surface->types.isEmpty());
}

void tst_huxSkeletonInputDriver::touchSequence()
{
    advance(90.0, 90.0);
    m_tracker->anchor();
    m_driver->beginTouch();
    QCOMPARE(m_surface->types, QList<QEvent::Type> { QEvent::TouchBegin });
    const QList<QTouchEvent::TouchPoint> begun = m_surface->touches.first();
    QCOMPARE(begun.size(), 2);
    // the points are named after the hands' body parts, left first
    QCOMPARE(begun[0].id(), int(QSkeletonData::LeftCenteredHand));
    QCOMPARE(begun[1].id(), int(QSkeletonData::RightCenteredHand));
    QCOMPARE(m_driver->eventCount(), 1L);

    advance(95.0, 100.0);
    m_driver->follow(C::TouchInteractiveState, false, false);
    QCOMPARE(m_surface->types.last(), QEvent::TouchUpdate);
    // one hand held back holds the update back, but the points follow the hands
    const QPointF before = m_driver->touchInput().touchPoints()[1].screenPos();
    advance(95.0, 110.0);
    m_driver->follow(C::TouchInteractiveState, true, false);
    QCOMPARE(m_surface->types.count(QEvent::TouchUpdate), 1);
    QVERIFY(m_driver->touchInput().touchPoints()[1].screenPos() != before);

    m_driver->endTouch();
    QCOMPARE(m_surface->types.last(), QEvent::TouchEnd);
    QCOMPARE(m_driver->eventCount(), 2L);
    QVERIFY(!m_driver->isPressed());
}

void tst_huxSkeletonInputDriver::repressRestartsTheDragOnItsWidget()
{
    // without an interaction's reference there is nothing to restart
    advance(90.0, 90.0);
    m_driver->repress(QSkeletonData::RightCenteredHand, false);
    QVERIFY(m_surface->types.isEmpty());
    m_tracker->anchor();
    m_driver->press(QSkeletonData::RightSide);
    m_surface->types.clear();
    // only a hand body part has a drag
    m_driver->repress(QSkeletonData::RightHand, false);
    QVERIFY(m_surface->types.isEmpty());
    // the other hand has none running
    m_driver->repress(QSkeletonData::LeftCenteredHand, false);
    QVERIFY(m_surface->types.isEmpty());
    m_driver->repress(QSkeletonData::RightCenteredHand, false);
    QCOMPARE(m_surface->types,
             QList<QEvent::Type>({ QEvent::MouseButtonRelease, QEvent::MouseButtonPress }));
    m_driver->repress(QSkeletonData::RightCenteredHand, true);
    QCOMPARE(m_surface->types.last(), QEvent::MouseButtonRelease);
    QVERIFY(!m_driver->handInput(QSkeletonData::RightSide).isOpen());
    // restarts are no new presses
    QCOMPARE(m_driver->eventCount(), 1L);
}

void tst_huxSkeletonInputDriver::receiverChangeEndsOpenInput()
{
    advance(90.0, 90.0);
    m_tracker->anchor();
    m_driver->press(QSkeletonData::LeftSide);
    // the same receiver again changes nothing
    QVERIFY(!m_driver->setReceiver(m_receiver.data()));
    QCOMPARE(m_surface->releases(), 0);
    QVERIFY(m_driver->setReceiver(nullptr));
    QCOMPARE(m_surface->releases(), 1);
    QCOMPARE(m_driver->eventCount(), 2L);
    QVERIFY(!m_driver->receiver());
    // the hand's own release later sends nothing more
    m_driver->release(QSkeletonData::LeftSide);
    QCOMPARE(m_surface->releases(), 1);
    QCOMPARE(m_driver->eventCount(), 2L);
}

QTEST_MAIN(tst_huxSkeletonInputDriver)
#include "tst_huxSkeletonInputDriver.moc"
