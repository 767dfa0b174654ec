#include "huxFingerHoverEvent.h"
#include "huxHoverCalibration_p.h"
#include "huxHoverControllerHarness.h"
#include "huxHoverInputDriver_p.h"
#include "huxInputRecorder.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

using huxHoverControllerHarness::frame;
using Finger = QVeltapTouchData::Finger;

namespace {
// a receiver that records its hover events as "Begin:2,1" (type, then the point ids)
class HoverRecorder : public QWidget
{
public:
    QStringList hovers;

protected:
    bool event(QEvent *event) override
    {
        const auto type = int(event->type());
        if (type < huxFingerHoverEvent::FingerHoverBeginType
            || type > huxFingerHoverEvent::FingerHoverUpdateType)
            return QWidget::event(event);
        static const char *const names[] = { "Begin", "End", "Update" };
        QStringList ids;
        const auto points = static_cast<huxFingerHoverEvent *>(event)->fingerPoints();
        for (const huxFingerHoverEvent::FingerPoint &point : points)
            ids << QString::number(point.id);
        hovers << QStringLiteral("%1:%2").arg(
            QLatin1String(names[type - huxFingerHoverEvent::FingerHoverBeginType]),
            ids.join(QLatin1Char(',')));
        return true;
    }
};

bool near(const QPointF &a, const QPointF &b)
{
    return (a - b).manhattanLength() < 1e-3;
}

// A receiver over the whole screen, its left and right halves two recording
// children, and a driver whose calibration puts a tip at sensor (x, y, z)
// over pixel (x, z) from the screen's top left corner.
struct Fixture
{
    Fixture()
        : driver(calibration, &cursorParent, [this](const QPointF &position) {
            reports << position;
            leftEventsAtReport << left->types.size();
        })
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        receiver.setGeometry(screen);
        left = new huxInputRecorder(&receiver);
        left->setGeometry(0, 0, screen.width() / 2, screen.height());
        right = new huxInputRecorder(&receiver);
        right->setGeometry(screen.width() / 2, 0, screen.width() - screen.width() / 2,
                           screen.height());
        receiver.show();
        calibration.updateScreenGeometry(&receiver);
        huxSettings::Veltaptouch::ScreenCalibration pixels;
        pixels.o1 = QPointF(0, 0);
        pixels.a = QVector3D(float(1.0 / screen.width()), 0, 0);
        pixels.b = QVector3D(0, 0, float(1.0 / screen.height()));
        pixels.c = QVector3D(screen.width(), 0, 0);
        pixels.d = QVector3D(0, screen.height(), 0);
        calibration.setParameters(pixels);
        driver.setReceiver(&receiver);
    }

    QPointF pixel(double x, double z) const
    {
        return calibration.screenRect().topLeft() + QPointF(x, z);
    }

    // the next frame: the last one becomes the previous
    void next(std::initializer_list<Finger> fingers)
    {
        driver.finishFrame();
        driver.startFrame(frame(fingers));
    }

    HoverRecorder receiver;
    huxInputRecorder *left = nullptr;
    huxInputRecorder *right = nullptr;
    huxHoverCalibration calibration;
    QObject cursorParent;
    QList<QPointF> reports;
    QList<int> leftEventsAtReport;
    huxHoverInputDriver driver;
};

Finger finger(int id, double x, double z, bool touching, double proximity = 1.0)
{
    Finger f = huxHoverControllerHarness::pointing(id, x, touching ? 0 : -50, z);
    f.touching = touching;
    f.proximity = proximity;
    return f;
}

using Types = QList<QEvent::Type>;
} // namespace

// Hover, mouse and touch input from classified fingers: what reaches the
// receiver and its children, in which order, and where.
class tst_huxHoverInputDriver : public QObject
{
    Q_OBJECT
private slots:
    void mouseSequenceOnTheChildUnderTheFinger();
    void blockedMotionHoldsTheCursor();
    void pressedFingerKeepsItsCursorWhileMissing();
    void hoverFollowsTheNearestFinger();
    void touchSequenceOfTheFirstTwoTouchingFingers();
    void newReceiverEndsWhatTheOldOneHasOpen();
};

void tst_huxHoverInputDriver::mouseSequenceOnTheChildUnderTheFinger()
{
    Fixture f;
    f.driver.startFrame(frame({ finger(4, 300, 50, false), finger(1, 100, 100, true) }));
    f.driver.takeTouchFinger();
    QCOMPARE(f.driver.touchFingerId(), 1);
    f.driver.pressMouse();
    QVERIFY(f.driver.isSequenceOpen());
    f.next({ finger(1, 130, 110, true) });
    f.driver.moveMouse();
    // the position is reported before the move reaches the child
    QCOMPARE(f.reports.size(), 1);
    QVERIFY(near(f.reports.first(), f.pixel(130, 110)));
    QCOMPARE(f.leftEventsAtReport, QList<int> { 1 });
    // a finger gone from the frame is released from the frame before
    f.next({});
    f.driver.releaseMouse();
    f.driver.dropTouchFinger();
    QCOMPARE(f.left->types,
             (Types { QEvent::MouseButtonPress, QEvent::MouseMove, QEvent::MouseButtonRelease }));
    QVERIFY(f.right->types.isEmpty());
    QVERIFY(!f.driver.isSequenceOpen());
    QCOMPARE(f.driver.touchFingerId(), -1);
    QCOMPARE(f.driver.gripFactor(), 1.0);
}

void tst_huxHoverInputDriver::blockedMotionHoldsTheCursor()
{
    Fixture f;
    Finger pressing = finger(1, 100, 100, true);
    pressing.motion = QVeltapTouchData::PrimaryMotion;
    f.driver.startFrame(frame({ pressing }));
    f.driver.takeTouchFinger();
    f.driver.pressMouse();
    f.driver.setMotionBlocked(QVeltapTouchData::PrimaryMotion, true);
    QVERIFY(f.driver.isMotionBlocked(QVeltapTouchData::PrimaryMotion));
    QVERIFY(!f.driver.isMotionBlocked(QVeltapTouchData::SecondaryMotion));
    pressing.fingerTip.setX(150);
    f.next({ pressing });
    f.driver.moveMouse();
    // unblocked, the cursor follows the finger's moves from where it stands
    f.driver.setMotionBlocked(QVeltapTouchData::PrimaryMotion, false);
    pressing.fingerTip.setX(160);
    f.next({ pressing });
    f.driver.moveMouse();
    QCOMPARE(f.reports.size(), 2);
    QVERIFY(near(f.reports.at(0), f.pixel(100, 100)));
    QVERIFY(near(f.reports.at(1), f.pixel(110, 100)));
}

void tst_huxHoverInputDriver::pressedFingerKeepsItsCursorWhileMissing()
{
    Fixture f;
    // the cursor is placed clamped, left of x = 120
    const QPointF origin = f.pixel(0, 0);
    f.driver.setClampRect(huxCompositeRectF({ { QRectF(), QRectF(origin, QSizeF(120, 10000)) } }));
    f.driver.startFrame(frame({ finger(1, 150, 100, true) }));
    f.driver.takeTouchFinger();
    f.driver.pressMouse();
    // far longer than a cursor outlives a finger that is in no sequence
    for (quint64 i = 0; i < 4 * huxHoverFingerCursors::graceFrames; ++i)
        f.next({ finger(2, 300, 300, false) });
    f.next({ finger(1, 160, 100, true) });
    f.driver.moveMouse();
    QCOMPARE(f.reports.size(), 1);
    QVERIFY2(
        near(f.reports.first(), f.pixel(129, 100)),
        qPrintable(QStringLiteral("%1,%2").arg(f.reports.first().x()).arg(f.reports.first().y())));
}

void tst_huxHoverInputDriver::hoverFollowsTheNearestFinger()
{
    Fixture f;
    f.driver.startFrame(
        frame({ finger(1, 100, 100, false, 0.5), finger(2, 200, 100, false, 0.8) }));
    f.driver.sendHoverEvents();
    f.next({ finger(1, 100, 100, false, 0.5), finger(2, 200, 100, false, 0.8),
             finger(3, 300, 100, false, 0.8) });
    f.driver.sendHoverEvents();
    // another finger comes nearest: the old one's sequence ends first
    f.next({ finger(1, 100, 100, false, 0.9), finger(2, 200, 100, false, 0.8) });
    f.driver.sendHoverEvents();
    f.driver.endHoverSequence();
    f.driver.endHoverSequence();
    QCOMPARE(f.receiver.hovers,
             (QStringList { "Begin:2,1", "Update:2,1,3", "End:2", "Begin:1,2", "End:1" }));
}

void tst_huxHoverInputDriver::touchSequenceOfTheFirstTwoTouchingFingers()
{
    Fixture f;
    f.driver.startFrame(frame({ finger(5, 600, 100, false), finger(1, 100, 100, true),
                                finger(2, 150, 120, true), finger(3, 700, 100, true) }));
    f.driver.beginTouch();
    f.next({ finger(1, 110, 100, true), finger(2, 160, 120, true) });
    f.driver.updateTouch();
    QCOMPARE(f.reports.size(), 1);
    QVERIFY(near(f.reports.first(), f.pixel(135, 110)));
    // one touching finger moves no point; the end takes the two of the frame before
    f.next({ finger(1, 120, 100, true) });
    f.driver.updateTouch();
    f.driver.endTouch();
    QCOMPARE(f.left->types, (Types { QEvent::TouchBegin, QEvent::TouchUpdate, QEvent::TouchEnd }));
    for (const auto &points : qAsConst(f.left->touches)) {
        QCOMPARE(points.size(), 2);
        QCOMPARE(points.at(0).id(), 1);
        QCOMPARE(points.at(1).id(), 2);
    }
    QVERIFY(near(f.left->touches.last().at(1).screenPos(), f.pixel(160, 120)));
    QVERIFY(f.right->types.isEmpty());
    QVERIFY(!f.driver.isSequenceOpen());
}

void tst_huxHoverInputDriver::newReceiverEndsWhatTheOldOneHasOpen()
{
    Fixture f;
    f.driver.startFrame(frame({ finger(1, 100, 100, true) }));
    f.driver.takeTouchFinger();
    f.driver.pressMouse();
    f.driver.sendHoverEvents();
    // the receiver it has already changes nothing
    QVERIFY(!f.driver.setReceiver(&f.receiver));
    QVERIFY(f.driver.isSequenceOpen());
    QVERIFY(f.driver.setReceiver(nullptr));
    QCOMPARE(f.left->types, (Types { QEvent::MouseButtonPress, QEvent::MouseButtonRelease }));
    QCOMPARE(f.receiver.hovers, (QStringList { "Begin:1", "End:1" }));
    // without a receiver nothing is pressed
    f.driver.pressMouse();
    QVERIFY(!f.driver.isSequenceOpen());
    QCOMPARE(f.left->types.size(), 2);
}

QTEST_MAIN(tst_huxHoverInputDriver)
#include "tst_huxHoverInputDriver.moc"
