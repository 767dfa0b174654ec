#include "QDefaultSkeletonPose.h"
#include "QSkeletonPoseManager.h"
#include "huxNectCommonHelper.h"
#include "huxRecArmInFront.h"
#include "huxRecFacingPose.h"
#include "huxSyntheticUser.h"

#include <QPointer>
#include <QRegularExpression>
#include <QTest>

namespace {
using Type = QSkeletonPose::QSkeletonPoseType;

// the types of the poses, in order
QList<int> typesOf(const QList<QSkeletonPose *> &poses)
{
    QList<int> types;
    for (const QSkeletonPose *pose : poses)
        types << pose->poseType();
    return types;
}

// the types of the detected poses
QList<int> detectedOf(const QList<QSkeletonPose *> &poses)
{
    QList<int> types;
    for (const QSkeletonPose *pose : poses) {
        if (pose->isDetected())
            types << pose->poseType();
    }
    return types;
}

// owns the poses of one recognition
struct Poses
{
    explicit Poses(QList<QSkeletonPose *> list)
        : list(std::move(list))
    { }
    ~Poses() { qDeleteAll(list); }
    Q_DISABLE_COPY(Poses)
    QList<QSkeletonPose *> list;
};

class CustomPose : public QSkeletonPose
{
public:
    QSkeletonPoseType poseType() const override { return QSkeletonPoseType(300); }
};

// answers Detected for a custom pose type; without a pose object when asked so
class CustomRecognizer : public QSkeletonPoseRecognizer
{
public:
    explicit CustomRecognizer(bool givesPose)
        : QSkeletonPoseRecognizer(huxNectCommonHelper::parameters(), nullptr)
        , m_givesPose(givesPose)
    { }
    QString identifier() const override { return QStringLiteral("custom"); }
    QSkeletonPose::Result recognize(QSkeletonDataHelper &) override
    {
        return QSkeletonPose::Detected;
    }
    QSkeletonPose *create() override { return m_givesPose ? new CustomPose : nullptr; }

private:
    bool m_givesPose;
};
} // namespace

class tst_QSkeletonPoseManager : public QObject
{
    Q_OBJECT
private slots:
    void freshManagerOrder();
    void restToFront();
    void unreliableArmIsUndetermined();
    void poseState_data();
    void poseState();
    void names();
    void sidedPoses();
    void registration();
    void customPoseTypes();
};

void tst_QSkeletonPoseManager::freshManagerOrder()
{
    QSkeletonPoseManager manager;
    const Poses poses(manager.recognize(huxSyntheticUser().nextFrame(), QSkeletonData()));
    QCOMPARE(typesOf(poses.list), QList<int>({ 25, 26, 24, 23, 13, 14 }));
    const Poses empty(manager.recognize(QSkeletonData(), QSkeletonData()));
    QCOMPARE(typesOf(empty.list), QList<int>({ 25, 26, 24, 23, 13, 14 }));
}

void tst_QSkeletonPoseManager::restToFront()
{
    // the right arm swings from hanging to pointing at the sensor, 10 degrees a frame
    QSkeletonPoseManager manager;
    huxSyntheticUser user;
    QList<QList<int>> detected;
    for (int raise = 0; raise <= 90; raise += 10) {
        user.setArmRaise(QSkeletonData::RightSide, raise);
        const Poses poses(manager.recognize(user.nextFrame(), QSkeletonData()));
        detected << detectedOf(poses.list);
    }
    // the left arm rests throughout (24); the right one rests up to 20 degrees
    // (23), is in front from 50 (14, within 45 degrees of horizontal) and in
    // the click area from 60 (26, pointing at the sensor by at least 0.8)
    const QList<QList<int>> expected = {
        { 24, 23 }, { 24, 23 },     { 24, 23 },     { 24 },         { 24 },
        { 24, 14 }, { 26, 24, 14 }, { 26, 24, 14 }, { 26, 24, 14 }, { 26, 24, 14 },
    };
    QCOMPARE(detected, expected);
}

void tst_QSkeletonPoseManager::unreliableArmIsUndetermined()
{
    QSkeletonPoseManager manager;
    huxSyntheticUser user;
    user.setArmPose(QSkeletonData::RightSide, huxSyntheticUser::ArmForward)
        .setConfidence(QSkeletonData::RightElbow, 0.5);
    const Poses poses(manager.recognize(user.nextFrame(), QSkeletonData()));
    for (const QSkeletonPose *pose : poses.list) {
        const bool right = QList<int>({ 14, 23, 26 }).contains(pose->poseType());
        QCOMPARE(pose->isUndetermined(), right);
        if (right) {
            QCOMPARE(pose->confidence(), 0.5f);
            QVERIFY(!pose->isDetected());
        }
    }
}

void tst_QSkeletonPoseManager::poseState_data()
{
    QTest::addColumn<float>("confidence");
    QTest::addColumn<int>("state");
    QTest::newRow("0.19") << 0.19f << int(QSkeletonPose::NotDetected);
    QTest::newRow("0.2") << 0.2f << int(QSkeletonPose::Undetermined);
    QTest::newRow("0.8") << 0.8f << int(QSkeletonPose::Undetermined);
    QTest::newRow("0.81") << 0.81f << int(QSkeletonPose::Detected);
}

void tst_QSkeletonPoseManager::poseState()
{
    QFETCH(float, confidence);
    QFETCH(int, state);
    const QDefaultSkeletonPose pose(QSkeletonPose::RightArmInFront, confidence);
    QCOMPARE(int(pose.state()), state);
    QCOMPARE(pose.isDetected(), state == QSkeletonPose::Detected);
    QCOMPARE(pose.isUndetermined(), state == QSkeletonPose::Undetermined);
}

void tst_QSkeletonPoseManager::names()
{
    QSkeletonPoseManager manager;
    QCOMPARE(manager.poseAsString(Type(256)), QStringLiteral("CustomSkeletonPose"));
    QCOMPARE(manager.poseAsString(Type(28)), QStringLiteral("UnrecognizedPose"));
    QCOMPARE(manager.poseAsString(Type(-1)), QStringLiteral("UnrecognizedPose"));
    QCOMPARE(manager.posesAsString(QList<Type>({ Type(0), Type(23), Type(24), Type(27) })),
             QList<QString>(
                 { "NoPose", "RightArmDefaultPose", "LeftArmDefaultPose", "ActivationPose" }));
    const Poses poses(manager.recognize(huxSyntheticUser().nextFrame(), QSkeletonData()));
    QCOMPARE(manager.posesAsString(poses.list),
             QList<QString>({ "LeftArmInFrontClickArea", "RightArmInFrontClickArea",
                              "LeftArmDefaultPose", "RightArmDefaultPose", "LeftArmInFront",
                              "RightArmInFront" }));
}

void tst_QSkeletonPoseManager::sidedPoses()
{
    QSkeletonPoseManager manager;
    manager.registerRecognizer(new huxRecFacingPose(huxNectCommonHelper::parameters()),
                               QSkeletonPose::ActivationPose);
    QDefaultSkeletonPose left(QSkeletonPose::LeftArmInFront, 1.0f);
    QDefaultSkeletonPose right(QSkeletonPose::RightArmDefaultPose, 1.0f);
    QDefaultSkeletonPose unregistered(QSkeletonPose::LeftHandPinchUp, 1.0f);
    QDefaultSkeletonPose notSided(QSkeletonPose::ActivationPose, 1.0f);
    QDefaultSkeletonPose leftClick(QSkeletonPose::LeftArmInFrontClickArea, 0.0f);
    const QList<QSkeletonPose *> all = { &left, &right, &unregistered, &notSided, &leftClick };
    QCOMPARE(manager.leftPoses(all), QList<QSkeletonPose *>({ &left, &leftClick }));
    QCOMPARE(manager.rightPoses(all), QList<QSkeletonPose *>({ &right }));
}

void tst_QSkeletonPoseManager::registration()
{
    QPointer<QSkeletonPoseRecognizer> later;
    QPointer<QSkeletonPoseManager> guard;
    {
        QSkeletonPoseManager manager;
        guard = &manager;
        QSkeletonPoseRecognizer *earlier = manager.recognizer(QSkeletonPose::RightArmInFront);
        QVERIFY(earlier);
        later = new huxRecArmInFront(QSkeletonData::RightSide, huxNectCommonHelper::parameters());
        manager.registerRecognizer(later, QSkeletonPose::RightArmInFront);
        QCOMPARE(later->parent(), &manager);
        QCOMPARE(manager.recognizer(QSkeletonPose::RightArmInFront), later.data());
        QCOMPARE(manager.recognizers(QSkeletonPose::RightArmInFront),
                 QList<QSkeletonPoseRecognizer *>({ later.data(), earlier }));
        QVERIFY(!manager.recognizer(QSkeletonPose::ActivationPose));

        QTest::ignoreMessage(QtWarningMsg, "cannot register NULL recognizer");
        manager.registerRecognizer(nullptr, QSkeletonPose::ActivationPose);
        const Poses poses(manager.recognize(huxSyntheticUser().nextFrame(), QSkeletonData()));
        QCOMPARE(typesOf(poses.list), QList<int>({ 14, 25, 26, 24, 23, 13, 14 }));
    }
    QVERIFY(!later); // deleted with the manager
}

void tst_QSkeletonPoseManager::customPoseTypes()
{
    QSkeletonPoseManager manager;
    manager.registerRecognizer(new CustomRecognizer(true), Type(300));
    manager.registerRecognizer(new CustomRecognizer(false), Type(301));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("gives no pose object for custom pose type 301"));
    const Poses poses(manager.recognize(huxSyntheticUser().nextFrame(), QSkeletonData()));
    QCOMPARE(typesOf(poses.list), QList<int>({ 300, 25, 26, 24, 23, 13, 14 }));
    QVERIFY(poses.list.first()->isDetected());
}

QTEST_GUILESS_MAIN(tst_QSkeletonPoseManager)
#include "tst_QSkeletonPoseManager.moc"
