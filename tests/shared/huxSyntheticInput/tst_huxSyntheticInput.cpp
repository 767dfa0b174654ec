#include "huxSyntheticInput.h"

#include <QPushButton>
#include <QTest>
#include <QTouchDevice>
#include <QWidget>

#include <memory>

using huxSyntheticInput::TouchPosition;

// A touch sequence keeps where it started and where it just was; mouse
// events and hit tests work in global pixels against widget-local ones.
class tst_huxSyntheticInput : public QObject
{
    Q_OBJECT
private slots:
    void touchPointRemembersStartAndLastPositions();
    void touchDeviceIsATouchPadWithPositions();
    void childAndOriginFollowTheWidget_data();
    void childAndOriginFollowTheWidget();
};

void tst_huxSyntheticInput::touchPointRemembersStartAndLastPositions()
{
    const TouchPosition down { { 1, 2 }, { 10, 20 }, { 100, 200 }, { 0.1, 0.2 } };
    const TouchPosition moved { { 3, 4 }, { 30, 40 }, { 300, 400 }, { 0.3, 0.4 } };
    const TouchPosition up { { 5, 6 }, { 50, 60 }, { 500, 600 }, { 0.5, 0.6 } };
    QTouchEvent::TouchPoint point = huxSyntheticInput::pressedTouchPoint(7, down);
    QCOMPARE(point.id(), 7);
    QCOMPARE(point.state(), Qt::TouchPointPressed);
    QCOMPARE(point.pressure(), 1.0);
    QCOMPARE(point.lastScreenPos(), down.screen);
    QCOMPARE(point.startNormalizedPos(), down.normalized);

    huxSyntheticInput::advanceTouchPoint(point, moved, Qt::TouchPointMoved);
    huxSyntheticInput::releaseTouchPoint(point, up);
    QCOMPARE(point.state(), Qt::TouchPointReleased);
    QCOMPARE(point.pos(), up.local);
    QCOMPARE(point.scenePos(), up.scene);
    QCOMPARE(point.screenPos(), up.screen);
    QCOMPARE(point.normalizedPos(), up.normalized);
    QCOMPARE(point.lastPos(), moved.local);
    QCOMPARE(point.lastScenePos(), moved.scene);
    QCOMPARE(point.lastScreenPos(), moved.screen);
    QCOMPARE(point.lastNormalizedPos(), moved.normalized);
    QCOMPARE(point.startPos(), down.local);
    QCOMPARE(point.startScenePos(), moved.scene); // where it stood when lifted
    QCOMPARE(point.startScreenPos(), down.screen);
}

void tst_huxSyntheticInput::touchDeviceIsATouchPadWithPositions()
{
    std::unique_ptr<QTouchDevice> device(
        huxSyntheticInput::createTouchDevice(QStringLiteral("TestDevice"), 3));
    QCOMPARE(device->name(), QStringLiteral("TestDevice"));
    QCOMPARE(device->type(), QTouchDevice::TouchPad);
    QCOMPARE(device->maximumTouchPoints(), 3);
    QCOMPARE(device->capabilities(), QTouchDevice::Position | QTouchDevice::NormalizedPosition);
}

void tst_huxSyntheticInput::childAndOriginFollowTheWidget_data()
{
    QTest::addColumn<QPoint>("offsetInWindow");
    QTest::addColumn<bool>("hitsButton");
    QTest::addColumn<QPoint>("expectedLocal");
    QTest::newRow("button's corner") << QPoint(40, 30) << true << QPoint(0, 0);
    QTest::newRow("inside the button") << QPoint(55, 37) << true << QPoint(15, 7);
    QTest::newRow("beside the button") << QPoint(5, 5) << false << QPoint();
    QTest::newRow("outside the window") << QPoint(-5, 300) << false << QPoint();
}

void tst_huxSyntheticInput::childAndOriginFollowTheWidget()
{
    QFETCH(QPoint, offsetInWindow);
    QFETCH(bool, hitsButton);
    QFETCH(QPoint, expectedLocal);

    QWidget window;
    window.setGeometry(200, 100, 300, 200);
    auto *button = new QPushButton(QStringLiteral("OK"), &window);
    button->setGeometry(40, 30, 80, 25);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QPointF global = window.mapToGlobal(offsetInWindow);
    QWidget *child = huxSyntheticInput::childAt(&window, global);
    QCOMPARE(child == button, hitsButton);
    if (!hitsButton)
        return;

    // where events for the child are placed
    QCOMPARE(global - huxSyntheticInput::globalOrigin(child), QPointF(expectedLocal));
}

QTEST_MAIN(tst_huxSyntheticInput)
#include "tst_huxSyntheticInput.moc"
