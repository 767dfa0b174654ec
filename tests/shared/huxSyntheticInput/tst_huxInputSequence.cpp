#include "huxInputSequence.h"

#include <QMouseEvent>
#include <QTest>
#include <QTouchDevice>
#include <QWidget>

#include <functional>
#include <memory>

using huxSyntheticInput::TouchPosition;

namespace {

// What a widget was told, one entry per event.
struct Received
{
    QEvent::Type type;
    QPointF local;
    QPointF window;
    QPointF screen;
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons buttons;
    QList<QTouchEvent::TouchPoint> points;
};

class RecordingWidget : public QWidget
{
public:
    explicit RecordingWidget(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_AcceptTouchEvents);
    }
    QList<Received> received;
    // called after an event is recorded
    std::function<void(const Received &)> onEvent;

protected:
    bool event(QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            record({ event->type(),
                     mouse->localPos(),
                     mouse->windowPos(),
                     mouse->screenPos(),
                     mouse->button(),
                     mouse->buttons(),
                     {} });
            return true;
        }
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd: {
            auto *touch = static_cast<QTouchEvent *>(event);
            record({ event->type(), {}, {}, {}, Qt::NoButton, {}, touch->touchPoints() });
            return true;
        }
        default:
            return QWidget::event(event);
        }
    }

private:
    void record(const Received &entry)
    {
        received << entry;
        if (onEvent)
            onEvent(entry);
    }
};

// A window at (100, 50) with two children side by side; nothing is shown,
// global positions follow the geometry.
struct Window
{
    Window()
    {
        window.setGeometry(100, 50, 400, 300);
        left = new RecordingWidget(&window);
        left->setGeometry(10, 20, 100, 100);
        right = new RecordingWidget(&window);
        right->setGeometry(200, 20, 100, 100);
    }
    QWidget window;
    RecordingWidget *left;
    RecordingWidget *right;
};

QList<QEvent::Type> types(const QList<Received> &received)
{
    QList<QEvent::Type> result;
    for (const Received &entry : received)
        result << entry.type;
    return result;
}

QList<QTouchEvent::TouchPoint> pressedPoints(const QWidget *target,
                                             const QList<QPointF> &screenPositions)
{
    QList<QTouchEvent::TouchPoint> points;
    for (int i = 0; i < screenPositions.size(); ++i) {
        points << huxSyntheticInput::pressedTouchPoint(
            i, huxSyntheticInput::touchPositionOn(target, screenPositions.at(i), { 0.5, 0.5 }));
    }
    return points;
}

} // namespace

// A press, its moves and its release reach one widget in its own
// coordinates; whatever was begun is ended, however the sequence stops.
class tst_huxInputSequence : public QObject
{
    Q_OBJECT
private slots:
    void mouseSequenceReachesTheTargetInItsCoordinates();
    void heldButtonsAreReleasedOneByOne();
    void whatWasBegunIsEnded_data();
    void whatWasBegunIsEnded();
    void lostTargetEndsTheSequenceSilently();
    void touchSequenceMovesAndLiftsThePoints();
    void touchEndWithoutAPositionPerPointLiftsThemWhereTheyStand();
    void sequenceBegunByTheReceiverWhileEndingSurvives();
    void postingDeliversInOrderLater();
};

void tst_huxInputSequence::mouseSequenceReachesTheTargetInItsCoordinates()
{
    Window w;
    huxInputSequence sequence;
    QVERIFY(!sequence.moveMouse({ 130, 100 }));
    QVERIFY(!sequence.releaseMouse({ 130, 100 }));
    QVERIFY(w.left->received.isEmpty());

    QVERIFY(sequence.pressMouse(w.left, { 120, 80 }, Qt::LeftButton));
    QVERIFY(sequence.isOpen());
    QCOMPARE(sequence.target(), w.left);
    // a move outside the widget still goes to the widget that was pressed
    QVERIFY(sequence.moveMouse({ 320, 90 }));
    QVERIFY(sequence.releaseMouse({ 321, 91 }));
    QVERIFY(!sequence.isOpen());
    QCOMPARE(sequence.target(), nullptr);

    const QList<Received> &got = w.left->received;
    QCOMPARE(types(got),
             QList<QEvent::Type>(
                 { QEvent::MouseButtonPress, QEvent::MouseMove, QEvent::MouseButtonRelease }));
    QCOMPARE(got[0].local, QPointF(10, 10));
    QCOMPARE(got[0].window, QPointF(20, 30));
    QCOMPARE(got[0].screen, QPointF(120, 80));
    QCOMPARE(got[0].button, Qt::LeftButton);
    QCOMPARE(got[0].buttons, Qt::MouseButtons(Qt::LeftButton));
    QCOMPARE(got[1].local, QPointF(210, 20));
    QCOMPARE(got[1].button, Qt::NoButton);
    QCOMPARE(got[1].buttons, Qt::MouseButtons(Qt::LeftButton));
    QCOMPARE(got[2].button, Qt::LeftButton);
    QCOMPARE(got[2].buttons, Qt::MouseButtons(Qt::NoButton));
    QVERIFY(w.right->received.isEmpty());
}

void tst_huxInputSequence::heldButtonsAreReleasedOneByOne()
{
    Window w;
    huxInputSequence sequence;
    sequence.pressMouse(w.left, { 120, 80 }, Qt::LeftButton);
    sequence.pressMouse(w.left, { 120, 80 }, Qt::RightButton);
    QCOMPARE(sequence.buttons(), Qt::LeftButton | Qt::RightButton);
    QVERIFY(sequence.releaseMouse({ 125, 85 }, Qt::RightButton));
    QVERIFY(sequence.isOpen()); // the left button is still held
    sequence.pressMouse(w.left, { 125, 85 }, Qt::MiddleButton);
    sequence.releaseMouse({ 130, 90 });
    QVERIFY(!sequence.isOpen());

    QList<Qt::MouseButton> released;
    for (const Received &entry : qAsConst(w.left->received)) {
        if (entry.type == QEvent::MouseButtonRelease)
            released << entry.button;
    }
    QCOMPARE(released,
             QList<Qt::MouseButton>({ Qt::RightButton, Qt::LeftButton, Qt::MiddleButton }));
    QCOMPARE(w.left->received.last().buttons, Qt::MouseButtons(Qt::NoButton));
}

void tst_huxInputSequence::whatWasBegunIsEnded_data()
{
    QTest::addColumn<bool>("touch");
    QTest::addColumn<QString>("howItStops");
    for (const bool touch : { false, true }) {
        const char *kind = touch ? "touch" : "press";
        for (const char *how : { "end", "destroyed", "begun elsewhere" })
            QTest::addRow("%s, %s", kind, how) << touch << QString::fromLatin1(how);
    }
}

void tst_huxInputSequence::whatWasBegunIsEnded()
{
    QFETCH(bool, touch);
    QFETCH(QString, howItStops);

    Window w;
    QTouchDevice device;
    auto sequence = std::make_unique<huxInputSequence>();
    if (touch) {
        QVERIFY(sequence->beginTouch(w.left, &device, pressedPoints(w.left, { { 120, 80 } })));
        sequence->updateTouch({ huxSyntheticInput::touchPositionOn(w.left, { 140, 90 }, {}) });
    } else {
        sequence->pressMouse(w.left, { 120, 80 }, Qt::LeftButton);
        sequence->moveMouse({ 140, 90 });
    }

    if (howItStops == QLatin1String("end"))
        sequence->end();
    else if (howItStops == QLatin1String("destroyed"))
        sequence.reset();
    else
        sequence->pressMouse(w.right, { 320, 80 }, Qt::LeftButton);

    const Received &last = w.left->received.last();
    if (touch) {
        QCOMPARE(last.type, QEvent::TouchEnd);
        QCOMPARE(last.points.size(), 1);
        QCOMPARE(last.points[0].state(), Qt::TouchPointReleased);
        QCOMPARE(last.points[0].screenPos(), QPointF(140, 90)); // where it last was
    } else {
        QCOMPARE(last.type, QEvent::MouseButtonRelease);
        QCOMPARE(last.screen, QPointF(140, 90));
        QCOMPARE(last.buttons, Qt::MouseButtons(Qt::NoButton));
    }
    if (sequence) {
        sequence->end();
        sequence->end(); // ended once only
    }
    QCOMPARE(w.left->received.size(), 3);
    if (howItStops == QLatin1String("begun elsewhere")) {
        QCOMPARE(types(w.right->received),
                 QList<QEvent::Type>({ QEvent::MouseButtonPress, QEvent::MouseButtonRelease }));
    }
}

void tst_huxInputSequence::lostTargetEndsTheSequenceSilently()
{
    Window w;
    QTouchDevice device;
    huxInputSequence sequence;
    auto *doomed = new RecordingWidget(&w.window);
    doomed->setGeometry(0, 200, 50, 50);
    QVERIFY(sequence.beginTouch(doomed, &device, pressedPoints(doomed, { { 110, 260 } })));
    delete doomed;
    QVERIFY(!sequence.isOpen());
    QVERIFY(!sequence.updateTouch({}));
    QVERIFY(!sequence.endTouch());
    QVERIFY(sequence.touchPoints().isEmpty());

    // the next sequence starts clean: no button or point of the lost one
    QVERIFY(sequence.pressMouse(w.left, { 120, 80 }, Qt::RightButton));
    QCOMPARE(w.left->received.last().buttons, Qt::MouseButtons(Qt::RightButton));
}

void tst_huxInputSequence::touchSequenceMovesAndLiftsThePoints()
{
    Window w;
    QTouchDevice device;
    huxInputSequence sequence;
    QVERIFY(!sequence.beginTouch(nullptr, &device, pressedPoints(w.left, { { 120, 80 } })));
    QVERIFY(!sequence.beginTouch(w.left, &device, {}));
    QVERIFY(!sequence.isOpen());

    QVERIFY(
        sequence.beginTouch(w.left, &device, pressedPoints(w.left, { { 120, 80 }, { 130, 80 } })));
    // moved without being sent, then sent
    sequence.moveTouchPoints({ huxSyntheticInput::touchPositionOn(w.left, { 121, 81 }, {}),
                               huxSyntheticInput::touchPositionOn(w.left, { 131, 81 }, {}) });
    QCOMPARE(w.left->received.size(), 1);
    QVERIFY(sequence.sendTouchUpdate());
    QVERIFY(sequence.endTouch({ huxSyntheticInput::touchPositionOn(w.left, { 122, 82 }, {}),
                                huxSyntheticInput::touchPositionOn(w.left, { 132, 82 }, {}) }));
    QVERIFY(!sequence.isOpen());

    const QList<Received> &got = w.left->received;
    QCOMPARE(types(got),
             QList<QEvent::Type>({ QEvent::TouchBegin, QEvent::TouchUpdate, QEvent::TouchEnd }));
    QCOMPARE(got[1].points[1].screenPos(), QPointF(131, 81));
    QCOMPARE(got[1].points[1].lastScreenPos(), QPointF(130, 80));
    QCOMPARE(got[1].points[1].state(), Qt::TouchPointMoved);
    QCOMPARE(got[2].points[0].pos(), QPointF(12, 12)); // local to the target
    QCOMPARE(got[2].points[0].state(), Qt::TouchPointReleased);
    QCOMPARE(got[2].points[1].id(), 1);
}

void tst_huxInputSequence::touchEndWithoutAPositionPerPointLiftsThemWhereTheyStand()
{
    Window w;
    QTouchDevice device;
    huxInputSequence sequence;
    sequence.beginTouch(w.left, &device, pressedPoints(w.left, { { 120, 80 }, { 130, 80 } }));
    QVERIFY(sequence.endTouch({ huxSyntheticInput::touchPositionOn(w.left, { 150, 90 }, {}) }));
    const Received &end = w.left->received.last();
    QCOMPARE(end.type, QEvent::TouchEnd);
    QCOMPARE(end.points.size(), 2);
    QCOMPARE(end.points[0].screenPos(), QPointF(120, 80));
    QCOMPARE(end.points[1].screenPos(), QPointF(130, 80));
    QCOMPARE(end.points[1].state(), Qt::TouchPointReleased);
}

void tst_huxInputSequence::sequenceBegunByTheReceiverWhileEndingSurvives()
{
    Window w;
    QTouchDevice device;
    huxInputSequence sequence;
    // a receiver that answers the end of a touch with a press of its own
    w.left->onEvent = [&](const Received &entry) {
        if (entry.type == QEvent::TouchEnd)
            sequence.pressMouse(w.left, { 115, 75 }, Qt::RightButton);
    };
    sequence.beginTouch(w.left, &device, pressedPoints(w.left, { { 120, 80 } }));
    sequence.endTouch();
    QVERIFY(sequence.isOpen());
    QCOMPARE(sequence.buttons(), Qt::MouseButtons(Qt::RightButton));
    QVERIFY(sequence.touchPoints().isEmpty());
    w.left->onEvent = nullptr;
    sequence.end();
    QCOMPARE(w.left->received.last().type, QEvent::MouseButtonRelease);
    QCOMPARE(w.left->received.last().button, Qt::RightButton);
    QCOMPARE(w.left->received.last().screen, QPointF(115, 75));
}

void tst_huxInputSequence::postingDeliversInOrderLater()
{
    Window w;
    {
        huxInputSequence sequence(huxInputSequence::posting());
        sequence.pressMouse(w.left, { 120, 80 }, Qt::LeftButton);
        sequence.moveMouse({ 125, 85 });
        QVERIFY(w.left->received.isEmpty());
    } // the release is posted too
    QTRY_COMPARE(w.left->received.size(), 3);
    QCOMPARE(types(w.left->received),
             QList<QEvent::Type>(
                 { QEvent::MouseButtonPress, QEvent::MouseMove, QEvent::MouseButtonRelease }));
    QCOMPARE(w.left->received.last().screen, QPointF(125, 85));
}

QTEST_MAIN(tst_huxInputSequence)
#include "tst_huxInputSequence.moc"
