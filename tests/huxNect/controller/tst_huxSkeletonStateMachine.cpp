#include "QSkeletonDataController.h"
#include "QSkeletonPoseManager.h"
#include "QSkeletonPoseRecognizer.h"
#include "huxSkeletonStateMachine_p.h"

#include <QMetaMethod>
#include <QScopedPointer>
#include <QState>
#include <QStateMachine>
#include <QTest>

// A machine of its own on the controller's triggers: the controller's machine
// follows the same triggers, but with interactive mode off it sends no input.
class tst_huxSkeletonStateMachine : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void queries_data();
    void queries();
    void recognizersUseAlternateAreaInTheirStates();
    void activeStateNamesAreSortedAndNamedOnly();
    void eachDecidedTriggerHasASignalOfItsOwn();

private:
    void fire(const QStringList &triggers);

    QSkeletonDataController *m_controller = nullptr;
    QScopedPointer<QObject> m_owner;
    huxSkeletonStateMachine *m_machine = nullptr;
    QScopedPointer<huxSkeletonStateMachine> m_holder;
};

void tst_huxSkeletonStateMachine::init()
{
    m_controller = QSkeletonDataController::instance();
    m_owner.reset(new QObject);
    m_holder.reset(new huxSkeletonStateMachine(m_controller, nullptr, m_owner.data()));
    m_machine = m_holder.data();
    m_machine->start();
    QTRY_VERIFY(m_machine->stateMachine()->isRunning());
    QVERIFY(m_machine->defaultState->active());
}

void tst_huxSkeletonStateMachine::cleanup()
{
    m_holder.reset();
    m_owner.reset();
    QSkeletonDataController::destroy();
}

void tst_huxSkeletonStateMachine::fire(const QStringList &triggers)
{
    for (const QString &trigger : triggers)
        QVERIFY2(QMetaObject::invokeMethod(m_controller, trigger.toLatin1().constData()),
                 qPrintable(trigger));
}

void tst_huxSkeletonStateMachine::queries_data()
{
    QTest::addColumn<QStringList>("triggers");
    QTest::addColumn<bool>("inDefault");
    QTest::addColumn<int>("interactive");
    QTest::addColumn<int>("leading");
    QTest::addColumn<bool>("aboutToInteract");
    using C = QSkeletonDataController;
    const QString regions = QStringLiteral("internalEnterLeftRightState");
    QTest::newRow("DEFAULT") << QStringList() << true << int(C::NoInteractiveState)
                             << int(C::NoInteractiveState) << false;
    QTest::newRow("both regions at rest")
        << QStringList { regions } << true << int(C::NoInteractiveState)
        << int(C::NoInteractiveState) << false;
    QTest::newRow("left intermediate")
        << QStringList { regions, "internalLeftIntermediate" } << false
        << int(C::NoInteractiveState) << int(C::NoInteractiveState) << false;
    QTest::newRow("right about to interact")
        << QStringList { regions, "internalRightAboutToInteract" } << false
        << int(C::NoInteractiveState) << int(C::NoInteractiveState) << true;
    QTest::newRow("left interacting")
        << QStringList { regions, "internalLeftArmEnterFront" } << false
        << int(C::LeftInteractiveState) << int(C::LeftInteractiveState) << false;
    // the query names the left arm first, the pointer follows the right
    QTest::newRow("both interacting")
        << QStringList { regions, "internalLeftArmEnterFront", "internalRightArmEnterFront" }
        << false << int(C::LeftInteractiveState) << int(C::RightInteractiveState) << false;
    QTest::newRow("touch") << QStringList { "internalEnterTouchInteractive" } << false
                           << int(C::TouchInteractiveState) << int(C::TouchInteractiveState)
                           << false;
    QTest::newRow("touch left by one arm's rest")
        << QStringList { "internalEnterTouchInteractive", "internalLeftArmEnterDefault" } << true
        << int(C::NoInteractiveState) << int(C::NoInteractiveState) << false;
}

void tst_huxSkeletonStateMachine::queries()
{
    QFETCH(QStringList, triggers);
    QFETCH(bool, inDefault);
    QFETCH(int, interactive);
    QFETCH(int, leading);
    QFETCH(bool, aboutToInteract);
    fire(triggers);
    QCOMPARE(m_machine->inDefaultState(), inDefault);
    QCOMPARE(int(m_machine->interactiveState()), interactive);
    QCOMPARE(int(m_machine->leadingInteractiveState()), leading);
    QCOMPARE(m_machine->isInInteractiveState(),
             interactive != QSkeletonDataController::NoInteractiveState);
    QCOMPARE(m_machine->isAboutToInteractState(), aboutToInteract);
}

void tst_huxSkeletonStateMachine::recognizersUseAlternateAreaInTheirStates()
{
    QSkeletonPoseManager poses;
    QObject owner;
    huxSkeletonStateMachine machine(m_controller, &poses, &owner);
    machine.start();
    QTRY_VERIFY(machine.stateMachine()->isRunning());
    QSkeletonPoseRecognizer *leftFront = poses.recognizer(QSkeletonPose::LeftArmInFront);
    QSkeletonPoseRecognizer *leftRest = poses.recognizer(QSkeletonPose::LeftArmDefaultPose);
    QVERIFY(leftFront && leftRest);
    QVERIFY(!leftRest->useAlternateDetectionArea());
    fire({ "internalEnterLeftRightState" });
    QVERIFY(leftRest->useAlternateDetectionArea());
    QVERIFY(!leftFront->useAlternateDetectionArea());
    fire({ "internalLeftArmEnterFront" });
    QVERIFY(!leftRest->useAlternateDetectionArea());
    QVERIFY(leftFront->useAlternateDetectionArea());
    fire({ "internalEnterDefault" });
    QVERIFY(!leftFront->useAlternateDetectionArea());
    QVERIFY(!leftRest->useAlternateDetectionArea());
}

void tst_huxSkeletonStateMachine::activeStateNamesAreSortedAndNamedOnly()
{
    QCOMPARE(m_machine->activeStateNames(), QStringLiteral("DEFAULT"));
    // the parallel state and its regions have no names
    fire({ "internalEnterLeftRightState", "internalRightEnterTop" });
    QCOMPARE(m_machine->activeStateNames(), QStringLiteral("LEFT DEFAULT,TOP RIGHT"));
}

void tst_huxSkeletonStateMachine::eachDecidedTriggerHasASignalOfItsOwn()
{
    using D = huxSkeletonFrameDecision;
    QSet<QByteArray> names;
    for (int trigger = D::EnterDefault; trigger <= D::RightIntermediate; ++trigger) {
        const QMetaMethod signal =
            QMetaMethod::fromSignal(huxSkeletonStateMachine::signalOf(D::Trigger(trigger)));
        QVERIFY2(signal.isValid(), qPrintable(QString::number(trigger)));
        QVERIFY(signal.name().startsWith("internal"));
        names.insert(signal.name());
    }
    QCOMPARE(names.size(), D::RightIntermediate + 1);
    // a side's triggers move that side's region only
    fire({ "internalEnterLeftRightState" });
    emit(m_controller->*huxSkeletonStateMachine::signalOf(D::RightArmEnterFront))();
    QCOMPARE(int(m_machine->interactiveState()),
             int(QSkeletonDataController::RightInteractiveState));
    QVERIFY(m_machine->leftDefaultState->active());
}

QTEST_MAIN(tst_huxSkeletonStateMachine)
#include "tst_huxSkeletonStateMachine.moc"
