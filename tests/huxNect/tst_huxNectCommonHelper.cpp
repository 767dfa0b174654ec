#include "VavodiParameters.h"
#include "huxNectCommonHelper.h"
#include "huxSettingsManager.h"
#include "huxSyntheticUser.h"

#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QThread>
#include <memory>

namespace T = huxSettings::Touchless;
using Side = QSkeletonData::QSkeletonSide;

namespace {
// two frames of a user whose right arm moves from down to forward, so the
// user is not static
QSkeletonData movingUser(huxSyntheticUser &builder)
{
    builder.nextFrame();
    builder.setArmPose(QSkeletonData::RightSide, huxSyntheticUser::ArmForward);
    return builder.nextFrame();
}

// the second of two frames in which nothing moved
QSkeletonData stillUser(huxSyntheticUser &builder)
{
    builder.nextFrame();
    return builder.nextFrame();
}

// the image point of a joint's 2-D position
QPoint pixelOf(const QSkeletonDataPoint &point, const QSize &size)
{
    return QPoint(int(point.pos().x() * size.width()), int(point.pos().y() * size.height()));
}

QPoint midpoint(const QSkeletonDataPoint &a, const QSkeletonDataPoint &b, const QSize &size)
{
    return (pixelOf(a, size) + pixelOf(b, size)) / 2;
}

class LimbDrawer : public huxNectCommonHelper
{
public:
    using huxNectCommonHelper::drawLimb;
};
} // namespace

class tst_huxNectCommonHelper : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void parametersFirstAskedByAWorker();
    void confidenceOfSkeleton();
    void estimateActiveUser_data();
    void estimateActiveUser();
    void postureMeasures_data();
    void postureMeasures();
    void filterUser_data();
    void filterUser();
    void filterUsersKeepsOrder();
    void isHandStatic_data();
    void isHandStatic();
    void drawSkeletonMarksUnreliableArms();
    void drawLimbScalesToTheImage();
    void nullPicturesAreNotPainted();
    void drawBorder();
};

void tst_huxNectCommonHelper::initTestCase()
{
    cleanup();
}

void tst_huxNectCommonHelper::cleanup()
{
    for (const huxSettings::Setting *s : { &T::skeletonMinDistance, &T::skeletonMaxDistance,
                                           &T::skeletonMotion, &T::skeletonVerticalAngle })
        huxSettingsManager::instance()->setValue(*s, s->defaultValue());
}

// A sensor worker may be the first to ask for the shared parameters: they must
// still live in the main thread and follow the settings.
void tst_huxNectCommonHelper::parametersFirstAskedByAWorker()
{
    VavodiParameters *fromWorker = nullptr;
    std::unique_ptr<QThread> worker(
        QThread::create([&] { fromWorker = huxNectCommonHelper::parameters(); }));
    worker->start();
    QVERIFY(worker->wait(30000));
    QVERIFY(fromWorker);
    QCOMPARE(fromWorker->thread(), qApp->thread());
    QCOMPARE(huxNectCommonHelper::parameters(), fromWorker);

    huxSettingsManager::instance()->setValue(T::skeletonMotion, 42.0);
    QCOMPARE(fromWorker->motionMax(), 42.0);
}

void tst_huxNectCommonHelper::confidenceOfSkeleton()
{
    QSkeletonData data;
    QCOMPARE(huxNectCommonHelper::confidenceOfSkeleton(data), 0.0);
    const auto joint = [](double confidence) {
        QSkeletonDataPoint point;
        point.setConfidence(confidence);
        return point;
    };
    data.setHead(joint(1.0));
    data.setNeck(joint(1.0));
    data.setTorso(joint(1.0));
    data.setLeftHand(joint(0.999));
    QCOMPARE(huxNectCommonHelper::confidenceOfSkeleton(data), 75.0);
}

void tst_huxNectCommonHelper::estimateActiveUser_data()
{
    QTest::addColumn<int>("currentUser");
    QTest::addColumn<bool>("withFirst"); // user 1 is in the list
    QTest::addColumn<double>("secondTurn"); // degrees; 60 gives a facing angle of 0.5
    QTest::addColumn<double>("secondArms"); // confidence of both elbows of user 2
    QTest::addColumn<int>("expected");
    // user 1 at torso depth 2000, user 2 at 1800, both facing the sensor with reliable arms
    QTest::newRow("nobody active: the nearer") << -1 << true << 0.0 << 1.0 << 2;
    QTest::newRow("the nearer replaces the active one") << 1 << true << 0.0 << 1.0 << 2;
    QTest::newRow("nearer, facing away") << 1 << true << 60.0 << 1.0 << 1;
    QTest::newRow("nearer, facing just enough") << 1 << true << 45.0 << 1.0 << 2;
    QTest::newRow("nearer, no reliable arm") << 1 << true << 0.0 << 0.5 << 1;
    QTest::newRow("the nearest stays") << 2 << true << 0.0 << 1.0 << 2;
    QTest::newRow("nobody qualifies: nobody active") << -1 << false << 60.0 << 1.0 << -1;
    QTest::newRow("unknown user, nobody qualifies") << 9 << false << 0.0 << 0.5 << 9;
    QTest::newRow("unknown user, the nearest qualifying wins") << 9 << true << 0.0 << 1.0 << 2;
}

void tst_huxNectCommonHelper::estimateActiveUser()
{
    QFETCH(int, currentUser);
    QFETCH(bool, withFirst);
    QFETCH(double, secondTurn);
    QFETCH(double, secondArms);
    QFETCH(int, expected);
    huxSyntheticUser first(1);
    first.setTorso({ -500, 0, 2000 });
    huxSyntheticUser second(2);
    second.setTorso({ 500, 0, 1800 })
        .setTurn(secondTurn)
        .setConfidence(QSkeletonData::LeftElbow, secondArms)
        .setConfidence(QSkeletonData::RightElbow, secondArms);
    QList<QSkeletonData> users = { second.nextFrame() };
    if (withFirst)
        users.prepend(first.nextFrame());
    QCOMPARE(huxNectCommonHelper::estimateActiveUser(currentUser, users), expected);
    QCOMPARE(huxNectCommonHelper::estimateActiveUser(currentUser, {}), -1);
}

void tst_huxNectCommonHelper::postureMeasures_data()
{
    QTest::addColumn<double>("lean");
    QTest::addColumn<double>("turn");
    QTest::addColumn<double>("verticalAngle");
    QTest::addColumn<double>("facingAngle");
    QTest::newRow("upright, facing") << 0.0 << 0.0 << 0.0 << 1.0;
    QTest::newRow("leaning right") << 30.0 << 0.0 << 30.0 << 1.0;
    QTest::newRow("leaning left, turned") << -12.5 << 60.0 << -12.5 << 0.5;
    QTest::newRow("side-on") << 0.0 << 90.0 << 0.0 << 0.0;
    QTest::newRow("turned the other way") << 0.0 << -60.0 << 0.0 << 0.5;
}

void tst_huxNectCommonHelper::postureMeasures()
{
    QFETCH(double, lean);
    QFETCH(double, turn);
    QFETCH(double, verticalAngle);
    QFETCH(double, facingAngle);
    huxSyntheticUser builder;
    const QSkeletonData user = builder.setLean(lean).setTurn(turn).nextFrame();
    QVERIFY(qAbs(huxNectCommonHelper::verticalAngle(user) - verticalAngle) < 1e-3);
    QVERIFY(qAbs(huxNectCommonHelper::facingAngle(user) - facingAngle) < 1e-5);
}

void tst_huxNectCommonHelper::filterUser_data()
{
    QTest::addColumn<double>("depth"); // of the centre of mass
    QTest::addColumn<double>("lean");
    QTest::addColumn<bool>("moving");
    QTest::addColumn<bool>("kept");
    // limits: distance 800..3500, motion 100, vertical angle 20
    QTest::newRow("inside the window") << 2000.0 << 0.0 << true << true;
    QTest::newRow("at the minimum distance") << 800.0 << 0.0 << true << true;
    QTest::newRow("at the maximum distance") << 3500.0 << 0.0 << true << true;
    QTest::newRow("too near") << 799.0 << 0.0 << true << false;
    QTest::newRow("too far") << 3501.0 << 0.0 << true << false;
    QTest::newRow("standing still") << 2000.0 << 0.0 << false << false;
    QTest::newRow("leaning 30 degrees") << 2000.0 << 30.0 << true << false;
    QTest::newRow("leaning 19 degrees") << 2000.0 << -19.0 << true << true;
}

void tst_huxNectCommonHelper::filterUser()
{
    QFETCH(double, depth);
    QFETCH(double, lean);
    QFETCH(bool, moving);
    QFETCH(bool, kept);
    huxSettingsManager::instance()->setValue(T::skeletonMinDistance, 800.0);
    huxSettingsManager::instance()->setValue(T::skeletonMaxDistance, 3500.0);
    huxSettingsManager::instance()->setValue(T::skeletonMotion, 100.0);
    huxSettingsManager::instance()->setValue(T::skeletonVerticalAngle, 20.0);
    huxSyntheticUser builder;
    // the centre of mass sits 50 mm below the torso, at the torso's depth
    builder.setTorso({ 0, 0, float(depth) }).setLean(lean);
    const QSkeletonData user = moving ? movingUser(builder) : stillUser(builder);
    QCOMPARE(user.centerOfMass().vec().z(), float(depth));
    QCOMPARE(huxNectCommonHelper::filterUser(user), kept);
}

void tst_huxNectCommonHelper::filterUsersKeepsOrder()
{
    huxSyntheticUser a(1), b(2), c(3);
    c.setTorso({ 0, 0, 5000 });
    const QSkeletonData still = stillUser(a);
    const QList<QSkeletonData> kept =
        huxNectCommonHelper::filterUsers({ movingUser(c), movingUser(b), still, movingUser(a) });
    QCOMPARE(kept.size(), 2);
    QCOMPARE(kept.at(0).id(), 2);
    QCOMPARE(kept.at(1).id(), 1);
}

void tst_huxNectCommonHelper::isHandStatic_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<double>("lastConfidence");
    QTest::addColumn<double>("maxMotion");
    QTest::addColumn<bool>("isStatic");
    // the right hand moves from hanging down to stretched forward
    const double rightMove = QVector3D(0, -600, 0).distanceToPoint(QVector3D(0, 0, -600));
    QTest::newRow("left hand still") << 1 << 1.0 << 0.0 << true;
    QTest::newRow("left hand, last frame not tracked") << 1 << 0.9 << 10.0 << false;
    QTest::newRow("right hand moved beyond the limit") << 2 << 1.0 << rightMove - 1 << false;
    QTest::newRow("right hand moved up to the limit") << 2 << 1.0 << rightMove + 1e-3 << true;
    QTest::newRow("other side means the left hand") << 0 << 1.0 << 0.0 << true;
}

void tst_huxNectCommonHelper::isHandStatic()
{
    QFETCH(int, side);
    QFETCH(double, lastConfidence);
    QFETCH(double, maxMotion);
    QFETCH(bool, isStatic);
    huxSyntheticUser builder;
    builder.setConfidence(QSkeletonData::LeftHand, lastConfidence);
    builder.nextFrame();
    builder.setConfidence(QSkeletonData::LeftHand, 1.0);
    builder.setArmPose(QSkeletonData::RightSide, huxSyntheticUser::ArmForward);
    const QSkeletonData user = builder.nextFrame();
    QCOMPARE(huxNectCommonHelper::isHandStatic(user, Side(side), maxMotion), isStatic);
    QVERIFY(!huxNectCommonHelper::isStatic(user, 100.0));
    QVERIFY(huxNectCommonHelper::isStatic(user, 1000.0));
}

void tst_huxNectCommonHelper::drawSkeletonMarksUnreliableArms()
{
    huxSyntheticUser builder;
    builder.setArmPose(QSkeletonData::LeftSide, huxSyntheticUser::ArmSideways)
        .setArmPose(QSkeletonData::RightSide, huxSyntheticUser::ArmSideways)
        .setConfidence(QSkeletonData::LeftShoulder, 0.5);
    const QSkeletonData user = builder.nextFrame();
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(Qt::white);
    huxNectCommonHelper::drawSkeleton(0, user, image, Qt::blue, Qt::red, 3.0);
    const QSize size = image.size();

    const auto colourAt = [&](const QSkeletonDataPoint &a, const QSkeletonDataPoint &b) {
        return QColor(image.pixel(midpoint(a, b, size)));
    };
    QCOMPARE(colourAt(user.leftShoulder(), user.leftElbow()), QColor(Qt::red));
    QCOMPARE(colourAt(user.leftElbow(), user.leftCenteredHand()), QColor(Qt::red));
    QCOMPARE(colourAt(user.rightShoulder(), user.rightElbow()), QColor(Qt::blue));
    QCOMPARE(colourAt(user.rightElbow(), user.rightCenteredHand()), QColor(Qt::blue));
    QCOMPARE(colourAt(user.head(), user.neck()), QColor(Qt::blue));
    QCOMPARE(colourAt(user.torso(), user.leftHip()), QColor(Qt::blue));
    QCOMPARE(colourAt(user.leftHip(), user.rightHip()), QColor(Qt::blue));
    // away from every limb nothing is painted
    QCOMPARE(QColor(image.pixel(5, 5)), QColor(Qt::white));

    // a list draws every skeleton, later ones over earlier ones
    QImage listImage(320, 240, QImage::Format_RGB32);
    listImage.fill(Qt::white);
    huxSyntheticUser other(2);
    other.setTorso({ -600, 0, 2000 });
    const QSkeletonData second = other.nextFrame();
    huxNectCommonHelper::drawSkeleton(0, { user, second }, listImage, Qt::green, Qt::red, 3.0);
    QCOMPARE(QColor(listImage.pixel(midpoint(second.head(), second.neck(), size))),
             QColor(Qt::green));
    QCOMPARE(QColor(listImage.pixel(midpoint(user.head(), user.neck(), size))), QColor(Qt::green));
}

void tst_huxNectCommonHelper::drawLimbScalesToTheImage()
{
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::black);
    QSkeletonDataPoint from;
    from.setPos(QPointF(0.59, 0.0));
    QSkeletonDataPoint to;
    to.setPos(QPointF(0.59, 0.99));
    {
        QPainter painter(&image);
        painter.setPen(QPen(Qt::white, 1.0));
        LimbDrawer::drawLimb(&painter, from, to, image.size());
    }
    // x = 0.59 * 10 = 5.9 is truncated to column 5, not rounded to 6
    QCOMPARE(QColor(image.pixel(5, 4)), QColor(Qt::white));
    QCOMPARE(QColor(image.pixel(6, 4)), QColor(Qt::black));
    QCOMPARE(QColor(image.pixel(4, 4)), QColor(Qt::black));
}

void tst_huxNectCommonHelper::nullPicturesAreNotPainted()
{
    QImage image;
    huxNectCommonHelper::drawSkeleton(0, huxSyntheticUser().nextFrame(), image, Qt::blue, Qt::red,
                                      2.0);
    huxNectCommonHelper::drawBorder(image, Qt::blue, 2.0);
    QVERIFY(image.isNull());
    QPixmap pixmap;
    huxNectCommonHelper::drawBorder(&pixmap, Qt::blue, 2.0);
    huxNectCommonHelper::drawBorder(nullptr, Qt::blue, 2.0);
    QVERIFY(pixmap.isNull());
}

void tst_huxNectCommonHelper::drawBorder()
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    huxNectCommonHelper::drawBorder(image, Qt::red, 4.0);
    QCOMPARE(QColor(image.pixel(0, 0)), QColor(Qt::red));
    QCOMPARE(QColor(image.pixel(20, 1)), QColor(Qt::red));
    QCOMPARE(QColor(image.pixel(39, 15)), QColor(Qt::red));
    QCOMPARE(QColor(image.pixel(20, 15)), QColor(Qt::white));

    QPixmap pixmap(40, 30);
    pixmap.fill(Qt::white);
    huxNectCommonHelper::drawBorder(&pixmap, Qt::red, 4.0);
    const QImage painted = pixmap.toImage();
    QCOMPARE(QColor(painted.pixel(1, 20)), QColor(Qt::red));
    QCOMPARE(QColor(painted.pixel(20, 15)), QColor(Qt::white));
}

QTEST_MAIN(tst_huxNectCommonHelper)
#include "tst_huxNectCommonHelper.moc"
