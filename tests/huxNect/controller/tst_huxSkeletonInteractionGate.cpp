#include "huxSkeletonControllerSettings_p.h"
#include "huxSkeletonInteractionGate_p.h"
#include "huxSyntheticUser.h"

#include <QElapsedTimer>
#include <QTest>

namespace {
using Gate = huxSkeletonInteractionGate;
using Decision = huxSkeletonFrameDecision;
} // namespace

class tst_huxSkeletonInteractionGate : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void areaSuppression_data();
    void areaSuppression();
    void ungatedStepsAlwaysPass();
    void unseenArmIsDueToRest_data();
    void unseenArmIsDueToRest();
    void leavingArmPausesBriefly_data();
    void leavingArmPausesBriefly();

private:
    huxSkeletonControllerSettings m_settings;
};

void tst_huxSkeletonInteractionGate::init()
{
    m_settings = huxSkeletonControllerSettings();
    m_settings.areaInterval = 40;
    m_settings.armDefaultInterval = 40;
    m_settings.ignoreInteractionInterval = 30;
}

void tst_huxSkeletonInteractionGate::areaSuppression_data()
{
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("stepGate");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("otherArea");
    QTest::newRow("top, asked by the left arm")
        << int(Gate::TopArea) << int(Decision::TopArea) << int(QSkeletonData::LeftSide)
        << int(Gate::LeftArea);
    QTest::newRow("top, asked by the right arm")
        << int(Gate::TopArea) << int(Decision::TopArea) << int(QSkeletonData::RightSide)
        << int(Gate::RightArea);
    QTest::newRow("left side") << int(Gate::LeftArea) << int(Decision::SideArea)
                               << int(QSkeletonData::LeftSide) << int(Gate::RightArea);
    QTest::newRow("right side") << int(Gate::RightArea) << int(Decision::SideArea)
                                << int(QSkeletonData::RightSide) << int(Gate::LeftArea);
}

void tst_huxSkeletonInteractionGate::areaSuppression()
{
    QFETCH(int, area);
    QFETCH(int, stepGate);
    QFETCH(int, side);
    QFETCH(int, otherArea);
    Gate gate(m_settings);
    const auto which = Gate::Area(area);
    const QSkeletonData frame = huxSyntheticUser(1).nextFrame();
    auto admitted = [&]() {
        return gate.admits(Decision::Gate(stepGate), QSkeletonData::QSkeletonSide(side));
    };
    QVERIFY(admitted());
    // the host's switch acts at once, on that area only
    gate.setAreaIgnored(which, true);
    QVERIFY(gate.isAreaIgnored(which));
    QVERIFY(!admitted());
    QVERIFY(!gate.isAreaSuppressed(Gate::Area(otherArea)));
    gate.setAreaIgnored(which, false);
    QVERIFY(admitted());

    // in an interactive state the area is suppressed once its time has run
    gate.update(frame, true);
    QVERIFY(admitted());
    QTRY_VERIFY(!admitted());
    // the switch turned off allows it again until the time has run once more
    gate.setAreaIgnored(which, false);
    QVERIFY(admitted());
    gate.update(frame, true);
    QTRY_VERIFY(!admitted());

    // outside interactive states the host's switch applies again
    gate.update(frame, false);
    QVERIFY(admitted());
    gate.setAreaIgnored(which, true);
    gate.update(frame, false);
    QVERIFY(!admitted());
    // an ignored area is not counted down, it stays suppressed
    gate.update(frame, true);
    QVERIFY(!admitted());
    QVERIFY(gate.isAreaIgnored(which));
}

void tst_huxSkeletonInteractionGate::ungatedStepsAlwaysPass()
{
    Gate gate(m_settings);
    for (Gate::Area area : { Gate::TopArea, Gate::LeftArea, Gate::RightArea })
        gate.setAreaIgnored(area, true);
    QVERIFY(gate.admits(Decision::Ungated, QSkeletonData::LeftSide));
    QVERIFY(gate.admits(Decision::Ungated, QSkeletonData::RightSide));
    QVERIFY(!gate.admits(Decision::SideArea, QSkeletonData::RightSide));
}

void tst_huxSkeletonInteractionGate::unseenArmIsDueToRest_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("hand");
    QTest::newRow("left") << int(QSkeletonData::LeftSide) << int(QSkeletonData::LeftHand);
    QTest::newRow("right") << int(QSkeletonData::RightSide) << int(QSkeletonData::RightHand);
}

void tst_huxSkeletonInteractionGate::unseenArmIsDueToRest()
{
    QFETCH(int, side);
    QFETCH(int, hand);
    // long enough that a busy machine still updates within it
    m_settings.armDefaultInterval = 250;
    Gate gate(m_settings);
    QList<QSkeletonData::QSkeletonSide> due;
    connect(&gate, &Gate::armRestDue, this,
            [&due](QSkeletonData::QSkeletonSide arm) { due << arm; });
    huxSyntheticUser user(1);
    // reliably seen arms keep their rest away
    QElapsedTimer seen;
    seen.start();
    while (seen.elapsed() < 3 * m_settings.armDefaultInterval) {
        gate.update(user.nextFrame(), false);
        QTest::qWait(5);
    }
    QCOMPARE(due.count(), 0);
    // one arm is lost: only that one is due, once
    user.setConfidence(QSkeletonData::BodyPartType(hand), 0.0);
    const QSkeletonData lost = user.nextFrame();
    QVERIFY(!lost.armReliable(QSkeletonData::QSkeletonSide(side)));
    seen.restart();
    while (seen.elapsed() < 4 * m_settings.armDefaultInterval) {
        gate.update(lost, false);
        QTest::qWait(5);
    }
    // the other arm's timer was restarted by every frame
    QTRY_COMPARE(due.count(), 1);
    QCOMPARE(due.first(), QSkeletonData::QSkeletonSide(side));
}

void tst_huxSkeletonInteractionGate::leavingArmPausesBriefly_data()
{
    unseenArmIsDueToRest_data();
}

void tst_huxSkeletonInteractionGate::leavingArmPausesBriefly()
{
    QFETCH(int, side);
    const auto arm = QSkeletonData::QSkeletonSide(side);
    const auto other =
        arm == QSkeletonData::LeftSide ? QSkeletonData::RightSide : QSkeletonData::LeftSide;
    Gate gate(m_settings);
    QList<QSkeletonData::QSkeletonSide> over;
    connect(&gate, &Gate::armPauseOver, this,
            [&over](QSkeletonData::QSkeletonSide ended) { over << ended; });
    QVERIFY(!gate.isArmPaused(arm));
    gate.pauseArm(arm);
    QVERIFY(gate.isArmPaused(arm));
    QVERIFY(!gate.isArmPaused(other));
    // the pause ends by itself and says so once
    QTRY_VERIFY(!gate.isArmPaused(arm));
    QCOMPARE(over.count(), 1);
    QCOMPARE(over.first(), arm);
    // the controller may end a pause at once
    gate.pauseArm(arm);
    gate.resumeArm(arm);
    QVERIFY(!gate.isArmPaused(arm));
}

QTEST_GUILESS_MAIN(tst_huxSkeletonInteractionGate)
#include "tst_huxSkeletonInteractionGate.moc"
