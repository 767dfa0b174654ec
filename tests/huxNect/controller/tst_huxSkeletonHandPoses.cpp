#include "QSkeletonHandPoseDetector.h"
#include "huxSkeletonHandPoses_p.h"
#include "huxSyntheticUser.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

namespace {
QSkeletonData showing(QSkeletonData::QSkeletonSide side, QSkeletonData::HandState state)
{
    return huxSyntheticUser(1).setHandState(side, state).nextFrame();
}

QSkeletonData::QSkeletonSide otherSide(QSkeletonData::QSkeletonSide side)
{
    return side == QSkeletonData::LeftSide ? QSkeletonData::RightSide : QSkeletonData::LeftSide;
}
} // namespace

// Without a sensor: its worker's switches are followed through the controller's own test.
class tst_huxSkeletonHandPoses : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void handLStartsItsHandsDetection_data();
    void handLStartsItsHandsDetection();
    void anotherUserOrNoFrameEndsDetections();
    void duringInteractionEveryPoseIsFed_data();
    void duringInteractionEveryPoseIsFed();

private:
    QScopedPointer<QObject> m_owner;
    QScopedPointer<huxSkeletonHandPoses> m_poses;
};

void tst_huxSkeletonHandPoses::init()
{
    m_owner.reset(new QObject);
    m_poses.reset(new huxSkeletonHandPoses(m_owner.data()));
    for (QSkeletonData::QSkeletonSide side : { QSkeletonData::LeftSide, QSkeletonData::RightSide })
        QCOMPARE(m_poses->detector(side)->parent(), m_owner.data());
}

void tst_huxSkeletonHandPoses::cleanup()
{
    m_poses.reset();
    m_owner.reset();
}

void tst_huxSkeletonHandPoses::handLStartsItsHandsDetection_data()
{
    QTest::addColumn<int>("side");
    QTest::newRow("left") << int(QSkeletonData::LeftSide);
    QTest::newRow("right") << int(QSkeletonData::RightSide);
}

void tst_huxSkeletonHandPoses::handLStartsItsHandsDetection()
{
    QFETCH(int, side);
    const auto hand = QSkeletonData::QSkeletonSide(side);
    // a frame without a user switches both off; then another pose starts nothing
    m_poses->watch(QSkeletonData(), false, nullptr);
    m_poses->watch(showing(hand, QSkeletonData::HandOpen), false, nullptr);
    QVERIFY(!m_poses->isEnabled(hand));
    QVERIFY(!m_poses->detector(hand)->isActive());
    m_poses->watch(showing(hand, QSkeletonData::HandL), false, nullptr);
    QVERIFY(m_poses->isEnabled(hand));
    QVERIFY(m_poses->detector(hand)->isActive());
    QVERIFY(!m_poses->isEnabled(otherSide(hand)));
    QVERIFY(!m_poses->detector(otherSide(hand))->isActive());
    // held to the end, it completes once
    QSignalSpy completed(m_poses->detector(hand), &QSkeletonHandPoseDetector::completed);
    QElapsedTimer held;
    held.start();
    while (completed.isEmpty() && held.elapsed() < 5000) {
        m_poses->watch(showing(hand, QSkeletonData::HandL), false, nullptr);
        QTest::qWait(20);
    }
    QCOMPARE(completed.count(), 1);
    QCOMPARE(completed.first().first().toInt(), int(QSkeletonData::HandL));
    QCOMPARE(m_poses->matchCount(hand), m_poses->detector(hand)->matchCount());
}

void tst_huxSkeletonHandPoses::anotherUserOrNoFrameEndsDetections()
{
    const QSkeletonData bothL = huxSyntheticUser(1)
                                    .setHandState(QSkeletonData::LeftSide, QSkeletonData::HandL)
                                    .setHandState(QSkeletonData::RightSide, QSkeletonData::HandL)
                                    .nextFrame();
    m_poses->watch(bothL, false, nullptr);
    QVERIFY(m_poses->isEnabled(QSkeletonData::LeftSide));
    QVERIFY(m_poses->isEnabled(QSkeletonData::RightSide));
    m_poses->watch(showing(QSkeletonData::LeftSide, QSkeletonData::HandOpen), true, nullptr);
    QVERIFY(!m_poses->isEnabled(QSkeletonData::LeftSide));
    QVERIFY(!m_poses->isEnabled(QSkeletonData::RightSide));
    // the new user's own HandL starts their detection at once
    m_poses->watch(bothL, true, nullptr);
    QVERIFY(m_poses->isEnabled(QSkeletonData::LeftSide));
    QVERIFY(m_poses->detector(QSkeletonData::RightSide)->isActive());
    m_poses->watch(QSkeletonData(), false, nullptr);
    QVERIFY(!m_poses->isEnabled(QSkeletonData::LeftSide));
    QVERIFY(!m_poses->isEnabled(QSkeletonData::RightSide));
    QVERIFY(!m_poses->detector(QSkeletonData::RightSide)->isActive());
}

void tst_huxSkeletonHandPoses::duringInteractionEveryPoseIsFed_data()
{
    handLStartsItsHandsDetection_data();
}

void tst_huxSkeletonHandPoses::duringInteractionEveryPoseIsFed()
{
    QFETCH(int, side);
    const auto hand = QSkeletonData::QSkeletonSide(side);
    m_poses->setEnabled(hand, true, nullptr);
    QVERIFY(m_poses->isEnabled(hand));
    m_poses->watch(showing(hand, QSkeletonData::HandOpen), false, nullptr);
    QVERIFY(!m_poses->detector(hand)->isActive());
    m_poses->feed(showing(hand, QSkeletonData::HandOpen));
    QVERIFY(m_poses->detector(hand)->isActive());
    QVERIFY(!m_poses->detector(otherSide(hand))->isActive());
    // without recording switched on nothing is recorded
    QVERIFY(!m_poses->isRecording());
    m_poses->setEnabled(hand, false, nullptr);
    QVERIFY(!m_poses->detector(hand)->isActive());
}

QTEST_GUILESS_MAIN(tst_huxSkeletonHandPoses)
#include "tst_huxSkeletonHandPoses.moc"
