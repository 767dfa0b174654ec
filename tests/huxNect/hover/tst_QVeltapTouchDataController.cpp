#include "QVeltapTouchCoordinateMapper.h"
#include "QVeltapTouchDataController.h"
#include "huxHoverControllerHarness.h"
#include "huxScriptedVeltapTouchProducer.h"
#include "huxStorage.h"

#include <QFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStateMachine>
#include <QTest>

#include <iterator>
#include <memory>
#include <vector>

using namespace huxHoverControllerHarness;
using Producer = QAbstractVeltapTouchController;
using Frames = QList<QVeltapTouchData>;

namespace {
const QString defaultState = QStringLiteral("DEFAULT");
const QString hovering = QStringLiteral("NO INTERACTIVE,POINTING");
const QString single = QStringLiteral("POINTING,SINGLE INTERACTIVE");
const QString multi = QStringLiteral("MULTI INTERACTIVE,POINTING");

// a controller bound to a producer, its machine started
struct Bound
{
    explicit Bound(
        Producer::ControllerType kind = Producer::INTEL,
        QVeltapTouchDataController::ControllerType role = QVeltapTouchDataController::Primary)
        : producer(kind)
        , controller(role)
    {
        controller.setProducer(&producer);
    }
    bool started() { return waitUntilStarted(controller); }
    void deliver(const Frames &frames)
    {
        for (const QVeltapTouchData &frame : frames)
            producer.deliver(frame);
    }

    huxScriptedVeltapTouchProducer producer;
    huxTestHoverController controller;
};

// a primary with a secondary on its own producer, both machines started
struct Paired : Bound
{
    Paired()
    {
        controller.setSecondaryProducer(&secondProducer);
        secondary = controller.secondaryController();
    }
    bool started() { return Bound::started() && waitUntilStarted(*secondary); }

    huxScriptedVeltapTouchProducer secondProducer;
    QVeltapTouchDataController *secondary = nullptr;
};

QByteArray activityLog()
{
    QFile file(huxStorage::logDirectory() + QStringLiteral("/sensor_logs/activity.txt"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class tst_QVeltapTouchDataController : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void framesMoveTheStateMachine_data();
    void framesMoveTheStateMachine();
    void touchBandWidensByTheHysteresisInMultiInteractive_data();
    void touchBandWidensByTheHysteresisInMultiInteractive();
    void noFrameForHalfASecondEndsTheHand();
    void framesWhileNotInteractiveAreNeitherFetchedNorProcessed();
    void aFrameHandedOverBeforeBindingDoesNotSilenceTheProducer();
    void secondaryControllerFollowsItsProducer();
    void secondaryInteractsOnlyWhilePrimarySeesNoHand();
    void primarySwitchedOnAgainHandsOver_data();
    void primarySwitchedOnAgainHandsOver();
    void queriesCombineBothControllers();
    void switchedOffControllerLeavesItsStates_data();
    void switchedOffControllerLeavesItsStates();
    void mappersOfVanishedFingersArePruned();
    void destroyedProducerIsForgotten();
    void activityLogRecordsUseAndIdle();
    void singletonIsCreatedOnceAndDestroyed();
};

void tst_QVeltapTouchDataController::initTestCase()
{
    storePixelCalibration(QVeltapTouchDataController::Primary);
    storePixelCalibration(QVeltapTouchDataController::Secondary);
}

void tst_QVeltapTouchDataController::framesMoveTheStateMachine_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<Frames>("frames");
    QTest::addColumn<QString>("states");

    const auto hover = frame({ pointing(1, 100, -30, 100) });
    const auto touch = frame({ pointing(1, 100, 0, 100) });
    const auto twoTouch = frame({ pointing(1, 100, 0, 100), pointing(2, 200, 0, 100) });
    const int intel = Producer::INTEL;
    const int fogale = Producer::FOGALE;
    auto undetermined = pointing(1, 100, -30, 100);
    undetermined.handPose = QVeltapTouchData::UnDetermined;

    QTest::newRow("no finger") << intel << Frames { frame({}) } << defaultState;
    QTest::newRow("hovering finger") << intel << Frames { hover } << hovering;
    QTest::newRow("finger on the plane") << intel << Frames { touch } << single;
    QTest::newRow("finger beyond the plane")
        << intel << Frames { frame({ pointing(1, 100, 4, 100) }) } << single;
    QTest::newRow("two fingers touching") << intel << Frames { twoTouch } << multi;
    QTest::newRow("open hand hovering")
        << intel << Frames { frame({ open(1, 100, -30, 100) }) } << "OPEN,OPEN DEFAULT";
    QTest::newRow("open hand touching")
        << intel << Frames { frame({ open(1, 100, 0, 100) }) } << "OPEN,OPEN INTERACTIVE";
    QTest::newRow("open hand with two touching fingers points")
        << intel << Frames { frame({ open(1, 100, 0, 100), open(2, 200, 0, 100) }) } << multi;
    QTest::newRow("open hand, then pointing")
        << intel << Frames { frame({ open(1, 100, -30, 100) }), hover } << hovering;
    QTest::newRow("only undetermined fingers end the hand")
        << intel << Frames { hover, frame({ undetermined }) } << defaultState;
    QTest::newRow("a finger beyond the maximum distance ends the hand")
        << intel << Frames { hover, frame({ pointing(1, 100, -101, 100) }) } << defaultState;
    QTest::newRow("other kinds fall from two touching fingers to the mouse")
        << intel << Frames { twoTouch, touch } << single;
    QTest::newRow("FOGALE falls from two touching fingers to the touch sequence")
        << fogale << Frames { twoTouch, touch } << "MULTI BUT SINGLE INTERACTIVE,POINTING";
    QTest::newRow("MULTI BUT SINGLE back to two touching fingers")
        << fogale << Frames { twoTouch, touch, twoTouch } << multi;
    QTest::newRow("a finger near the touching one touches too")
        << intel
        << Frames { touch, frame({ pointing(1, 100, 0, 100), pointing(2, 200, -50, 100) }) }
        << multi;
    QTest::newRow("the touch finger keeps touching within the hysteresis")
        << intel << Frames { touch, frame({ pointing(1, 100, -3, 100) }) } << single;
    QTest::newRow("another finger there does not touch")
        << intel << Frames { hover, frame({ pointing(2, 100, -3, 100) }) } << hovering;
    QTest::newRow("another finger taking over the touch releases the mouse")
        << intel << Frames { touch, frame({ pointing(2, 100, 0, 100) }) } << hovering;
}

void tst_QVeltapTouchDataController::framesMoveTheStateMachine()
{
    QFETCH(int, kind);
    QFETCH(Frames, frames);
    QFETCH(QString, states);
    Bound bound(static_cast<Producer::ControllerType>(kind));
    QVERIFY(bound.started());
    bound.deliver(frames);
    QCOMPARE(activeStates(bound.controller), states);

    // the debug printing of the states names the same ones
    QLoggingCategory::setFilterRules(QStringLiteral("hux.nect.debug=true"));
    const auto restoreRules = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("SM: ENTER %1 STATE").arg(states)));
    QVERIFY(QMetaObject::invokeMethod(&bound.controller, "printCurrentEnterStates"));
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("SM: EXIT %1 STATE").arg(states)));
    QVERIFY(QMetaObject::invokeMethod(&bound.controller, "printCurrentExitStates"));
}

void tst_QVeltapTouchDataController::touchBandWidensByTheHysteresisInMultiInteractive_data()
{
    QTest::addColumn<Frames>("frames");
    QTest::addColumn<QString>("states");
    const auto touch = frame({ pointing(1, 100, 0, 100) });
    const auto twoTouch = frame({ pointing(1, 100, 0, 100), pointing(2, 200, 0, 100) });
    // 110 in front of the touching finger: beyond the band of 100, within 100 + 20
    const auto oneNear = frame({ pointing(1, 100, 0, 100), pointing(2, 200, -110, 100) });
    const auto oneFar = frame({ pointing(1, 100, 0, 100), pointing(2, 200, -125, 100) });
    QTest::newRow("single: 110 away does not touch") << Frames { touch, oneNear } << single;
    QTest::newRow("multi: 110 away goes on touching") << Frames { twoTouch, oneNear } << multi;
    QTest::newRow("multi: 125 away does not touch") << Frames { twoTouch, oneFar } << single;
}

void tst_QVeltapTouchDataController::touchBandWidensByTheHysteresisInMultiInteractive()
{
    QFETCH(Frames, frames);
    QFETCH(QString, states);
    Bound bound;
    QVERIFY(bound.started());
    bound.controller.setAdvancedSettingValue(QVeltapTouchDataController::MaximumFingerDistance,
                                             300.0);
    bound.controller.setHysteresisMagnitude(20.0);
    bound.deliver(frames);
    QCOMPARE(activeStates(bound.controller), states);
}

void tst_QVeltapTouchDataController::noFrameForHalfASecondEndsTheHand()
{
    Bound bound;
    QVERIFY(bound.started());
    bound.deliver({ frame({ pointing(1, 100, 0, 100) }) });
    QCOMPARE(activeStates(bound.controller), single);
    QTRY_COMPARE_WITH_TIMEOUT(activeStates(bound.controller), defaultState, 10000);
}

void tst_QVeltapTouchDataController::framesWhileNotInteractiveAreNeitherFetchedNorProcessed()
{
    Bound bound;
    QVERIFY(bound.started());
    QSignalSpy processed(&bound.controller, &QVeltapTouchDataController::veltaptouchDataChanged);
    bound.controller.setInteractive(false);
    bound.deliver({ frame({ pointing(1, 100, -30, 100) }) });
    QCOMPARE(processed.count(), 0);
    QCOMPARE(activeStates(bound.controller), defaultState);

    // switching back on drops the frame that waited, so that the next one signals
    bound.controller.setInteractive(true);
    QVERIFY(bound.started());
    QCOMPARE(processed.count(), 0);
    bound.deliver({ frame({ pointing(1, 100, -30, 100) }) });
    QCOMPARE(processed.count(), 1);
    QCOMPARE(activeStates(bound.controller), hovering);

    // switching on an interactive controller changes nothing
    bound.controller.setInteractive(true);
    QCOMPARE(activeStates(bound.controller), hovering);
}

void tst_QVeltapTouchDataController::aFrameHandedOverBeforeBindingDoesNotSilenceTheProducer()
{
    huxScriptedVeltapTouchProducer producer;
    huxTestHoverController controller;
    QVERIFY(waitUntilStarted(controller));
    producer.deliver(frame({ pointing(1, 100, -30, 100) }));
    controller.setProducer(&producer);
    producer.deliver(frame({ pointing(1, 100, 0, 100) }));
    QCOMPARE(activeStates(controller), single);
}

void tst_QVeltapTouchDataController::secondaryControllerFollowsItsProducer()
{
    huxTestHoverController primary;
    huxScriptedVeltapTouchProducer first, second;
    primary.setSecondaryProducer(&first);
    QPointer<QVeltapTouchDataController> secondary = primary.secondaryController();
    QVERIFY(secondary);
    QCOMPARE(secondary->type(), QVeltapTouchDataController::Secondary);
    QCOMPARE(primary.secondaryProducer(), &first);

    primary.setSecondaryProducer(&first);
    QCOMPARE(primary.secondaryController(), secondary.data());

    primary.setSecondaryProducer(&second);
    QVERIFY(!secondary);
    QVERIFY(primary.secondaryController());
    QCOMPARE(primary.secondaryProducer(), &second);

    secondary = primary.secondaryController();
    primary.setSecondaryProducer(nullptr);
    QVERIFY(!secondary);
    QVERIFY(!primary.secondaryProducer());
}

void tst_QVeltapTouchDataController::secondaryInteractsOnlyWhilePrimarySeesNoHand()
{
    Paired bound;
    QVERIFY(bound.started());
    QVeltapTouchDataController *secondary = bound.secondary;
    QVERIFY(secondary->isInteractive());

    QSignalSpy forwarded(&bound.controller, &QVeltapTouchDataController::handPointingStateEntered);
    bound.secondProducer.deliver(frame({ pointing(7, 100, -30, 100) }));
    QCOMPARE(forwarded.count(), 1);

    bound.deliver({ frame({ pointing(1, 100, -30, 100) }) });
    QVERIFY(!secondary->isInteractive());
    bound.deliver({ frame({}) });
    QVERIFY(secondary->isInteractive());
    // switched off and on again within one turn, it still runs afterwards
    QVERIFY(waitUntilStarted(*secondary));
    bound.secondProducer.deliver(frame({ pointing(7, 100, -30, 100) }));
    QCOMPARE(forwarded.count(), 3); // the secondary's twice, the primary's own once
}

void tst_QVeltapTouchDataController::primarySwitchedOnAgainHandsOver_data()
{
    QTest::addColumn<bool>("secondarySwitchedOff");
    QTest::newRow("secondary switched on") << false;
    QTest::newRow("secondary switched off") << true;
}

// A primary switched off while it saw a hand leaves its secondary waiting;
// switched on again it sees no hand and hands over, unless the host switched
// the secondary off.
void tst_QVeltapTouchDataController::primarySwitchedOnAgainHandsOver()
{
    QFETCH(bool, secondarySwitchedOff);
    Paired bound;
    QVERIFY(bound.started());
    QVeltapTouchDataController *secondary = bound.secondary;
    bound.deliver({ frame({ pointing(1, 100, -30, 100) }) });
    QVERIFY(!secondary->isInteractive());
    if (secondarySwitchedOff)
        secondary->setInteractive(false);
    bound.controller.setInteractive(false);
    QVERIFY(!secondary->isInteractive());

    bound.controller.setInteractive(true);
    QCOMPARE(secondary->isInteractive(), !secondarySwitchedOff);
    QVERIFY(waitUntilStarted(*secondary));
    QSignalSpy pointed(&bound.controller, &QVeltapTouchDataController::handPointingStateEntered);
    bound.secondProducer.deliver(frame({ pointing(7, 100, -30, 100) }));
    QCOMPARE(pointed.count(), secondarySwitchedOff ? 0 : 1);
}

void tst_QVeltapTouchDataController::queriesCombineBothControllers()
{
    Paired bound;
    QVERIFY(bound.started());
    QCOMPARE(bound.controller.mainState(), 0);

    bound.secondProducer.deliver(frame({ pointing(7, 100, 0, 100), pointing(8, 200, 0, 100) }));
    QCOMPARE(bound.controller.mainState(), 1);
    QVERIFY(bound.controller.isInsideInteractiveArea());
    QVERIFY(bound.controller.isMultiHandInteractive());
    QVERIFY(!bound.controller.isOneHandInsideInteractiveArea());

    // the primary's open hand takes over: the switched-off secondary sees no hand
    bound.deliver({ frame({ open(1, 100, 0, 100) }) });
    QCOMPARE(bound.controller.mainState(), 2);
    QVERIFY(!bound.controller.isInsideInteractiveArea());
    QVERIFY(!bound.controller.isMultiHandInteractive());
    QVERIFY(bound.controller.isOneHandInsideInteractiveArea()); // the primary's open hand
}

void tst_QVeltapTouchDataController::switchedOffControllerLeavesItsStates_data()
{
    QTest::addColumn<Frames>("frames");
    QTest::addColumn<bool>("bySecondaryHandOver");
    const Frames hover { frame({ pointing(7, 100, -30, 100) }) };
    const Frames touch { frame({ pointing(7, 100, 0, 100) }) };
    const Frames twoTouch { frame({ pointing(7, 100, 0, 100), pointing(8, 200, 0, 100) }) };
    const Frames openTouch { frame({ open(7, 100, 0, 100) }) };
    QTest::newRow("hovering, switched off") << hover << false;
    QTest::newRow("touching, switched off") << touch << false;
    QTest::newRow("two touching, switched off") << twoTouch << false;
    QTest::newRow("open hand touching, switched off") << openTouch << false;
    QTest::newRow("secondary hovering, primary takes over") << hover << true;
    QTest::newRow("secondary touching, primary takes over") << touch << true;
    QTest::newRow("secondary two touching, primary takes over") << twoTouch << true;
    QTest::newRow("secondary open hand, primary takes over") << openTouch << true;
}

void tst_QVeltapTouchDataController::switchedOffControllerLeavesItsStates()
{
    QFETCH(Frames, frames);
    QFETCH(bool, bySecondaryHandOver);
    Paired bound;
    QVERIFY(bound.started());
    using C = QVeltapTouchDataController;
    struct StateSignals
    {
        void (C::*entered)();
        void (C::*exited)();
        QString state;
    };
    const StateSignals states[] = {
        { &C::defaultStateEntered, &C::defaultStateExited, "DEFAULT" },
        { &C::handPointingStateEntered, &C::handPointingStateExited, "POINTING" },
        { &C::handOpenHorizontalStateEntered, &C::handOpenHorizontalStateExited, "OPEN" },
        { &C::noHandInteractiveStateEntered, &C::noHandInteractiveStateExited, "NO INTERACTIVE" },
        { &C::singleHandInteractiveStateEntered, &C::singleHandInteractiveStateExited,
          "SINGLE INTERACTIVE" },
        { &C::multiHandsInteractiveStateEntered, &C::multiHandsInteractiveStateExited,
          "MULTI INTERACTIVE" },
        { &C::handOpenHorizontalDefaultStateEntered, &C::handOpenHorizontalDefaultStateExited,
          "OPEN DEFAULT" },
        { &C::handOpenHorizontalInteractiveStateEntered,
          &C::handOpenHorizontalInteractiveStateExited, "OPEN INTERACTIVE" },
    };
    // the primary's signals: its own and the secondary's, forwarded
    std::vector<std::unique_ptr<QSignalSpy>> entered, exited;
    for (const StateSignals &state : states) {
        entered.emplace_back(new QSignalSpy(&bound.controller, state.entered));
        exited.emplace_back(new QSignalSpy(&bound.controller, state.exited));
    }
    const auto controllersIn = [&bound](const QString &state) {
        int count = 0;
        for (const C *controller : { static_cast<C *>(&bound.controller), bound.secondary })
            count += activeStates(*controller).split(QLatin1Char(',')).contains(state) ? 1 : 0;
        return count;
    };

    C *switched = bySecondaryHandOver ? bound.secondary : &bound.controller;
    huxScriptedVeltapTouchProducer &producer =
        bySecondaryHandOver ? bound.secondProducer : bound.producer;
    for (const QVeltapTouchData &data : frames)
        producer.deliver(data);
    const bool open =
        frames.first().fingerData().first().handPose == QVeltapTouchData::OpenHorizontal;
    QCOMPARE(bound.controller.mainState(), open ? 2 : 1);

    if (bySecondaryHandOver)
        bound.deliver({ frame({ pointing(1, 100, -30, 100) }) }); // the primary hovers
    else
        bound.controller.setInteractive(false);
    QVERIFY(!switched->isInteractive());
    QCOMPARE(activeStates(*switched), defaultState);
    QCOMPARE(bound.controller.mainState(), bySecondaryHandOver ? 1 : 0);
    QVERIFY(!bound.controller.isInsideInteractiveArea());
    QVERIFY(!bound.controller.isMultiHandInteractive());
    QVERIFY(!bound.controller.isOneHandInsideInteractiveArea());

    // every state entered since both were in DEFAULT was left, unless a controller is in it now
    for (std::size_t i = 0; i < std::size(states); ++i) {
        const int before = states[i].state == defaultState ? 2 : 0;
        QVERIFY2(entered.at(i)->count() - exited.at(i)->count()
                     == controllersIn(states[i].state) - before,
                 qPrintable(states[i].state));
    }
}

void tst_QVeltapTouchDataController::mappersOfVanishedFingersArePruned()
{
    Bound bound;
    QVERIFY(bound.started());
    const auto mappers = [&bound] {
        return bound.controller.findChildren<QVeltapTouchCoordinateMapper *>().size();
    };
    // fingers that come and go with new ids do not pile up mappers
    for (int id = 0; id < 200; ++id)
        bound.deliver(
            { frame({ pointing(id, 100, -30, 100), pointing(1000 + id, 300, -40, 100) }) });
    QVERIFY2(mappers() < 100, qPrintable(QString::number(mappers())));
    // once the same two fingers stay long enough, only theirs are left
    for (int i = 0; i < 100; ++i)
        bound.deliver({ frame({ pointing(1, 100, -30, 100), pointing(2, 300, -40, 100) }) });
    QCOMPARE(mappers(), 2);
}

void tst_QVeltapTouchDataController::destroyedProducerIsForgotten()
{
    huxTestHoverController controller;
    auto *producer = new huxScriptedVeltapTouchProducer;
    controller.setProducer(producer);
    delete producer;
    QVERIFY(!controller.producer());
    controller.onVeltapTouchDataReady();
    controller.startRecording();
    QVERIFY(!controller.isRecording());
}

void tst_QVeltapTouchDataController::activityLogRecordsUseAndIdle()
{
    Bound bound(Producer::FOGALE, QVeltapTouchDataController::Primary);
    QVERIFY(bound.started());
    const int before = activityLog().count("\r\n");
    bound.deliver(
        { frame({ pointing(1, 100, -30, 100) }), frame({ pointing(1, 100, 0, 100) }), frame({}) });
    const QList<QByteArray> lines = activityLog().split('\n').mid(before);
    QCOMPARE(lines.size(), 3); // two lines and what follows the last line end
    QVERIFY2(lines.at(0).endsWith("\t\tController PRIMARY\t(FOGALE)\tIN_USE\r"), lines.at(0));
    QVERIFY2(lines.at(1).endsWith("\t\tController PRIMARY\t(FOGALE)\tIDLE\r"), lines.at(1));
}

void tst_QVeltapTouchDataController::singletonIsCreatedOnceAndDestroyed()
{
    QVERIFY(QVeltapTouchDataController::isSingletonNull());
    QVeltapTouchDataController *instance = QVeltapTouchDataController::instance();
    QCOMPARE(QVeltapTouchDataController::instance(), instance);
    QCOMPARE(instance->type(), QVeltapTouchDataController::Primary);
    QPointer<QVeltapTouchDataController> guard = instance;
    QVeltapTouchDataController::destroy();
    QVERIFY(!guard);
    QVERIFY(QVeltapTouchDataController::isSingletonNull());
}

QTEST_MAIN(tst_QVeltapTouchDataController)
#include "tst_QVeltapTouchDataController.moc"
