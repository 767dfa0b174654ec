#include "QAbstractVeltapTouchProcess.h"
#include "QVeltapTouchData.h"

#include <QTest>

#include <functional>
#include <memory>

using Producer = QAbstractVeltapTouchController;

namespace {
// the three kinds of step, each with the least a plug-in must give
template<typename Step> class Minimal : public Step
{
public:
    using Step::Step;
    QString identifier() const override { return QStringLiteral("minimal"); }
    int update() override { return 0; }
    void setVeltapTouchData(const QVeltapTouchData &data) override { m_data = data; }
    QVeltapTouchData veltapTouchData() const override { return m_data; }

private:
    QVeltapTouchData m_data;
};

class Extractor : public Minimal<QVeltapTouchDataFeatureExtractor>
{
public:
    using Minimal::Minimal;
    QVector<double> features() const override { return {}; }
};

class Recorder : public Minimal<QVeltapTouchDataRecorderProcess>
{
public:
    using Minimal::Minimal;
    void setFileName(const QString &) override { }
    bool startRecording() override { return false; }
    void stopRecording() override { }
    bool isRecording() const override { return false; }
};

class Thresholder : public Minimal<QVeltapTouchDataThresholdedProcess>
{
public:
    using Minimal::Minimal;
    void setThresholds(const QVector3D &, const QVector3D &) override { }
    QVector3D minimumThreshold() const override { return {}; }
    QVector3D maximumThreshold() const override { return {}; }
};

using StepMaker = std::function<QAbstractVeltapTouchProcess *(huxAbstractProcess *parent)>;

Producer::CalibrationParameters someCalibration()
{
    Producer::CalibrationParameters calibration;
    calibration.o1 = QPointF(0.5, -1.25);
    calibration.a = QVector3D(-0.002f, 0, 0);
    calibration.b = QVector3D(0, 0, 0.003f);
    calibration.o2 = QPointF(265.5, 410);
    calibration.c = QVector3D(-531, 0, 0);
    calibration.d = QVector3D(0, 299, 0);
    return calibration;
}
} // namespace

Q_DECLARE_METATYPE(StepMaker)

class tst_QAbstractVeltapTouchProcess : public QObject
{
    Q_OBJECT
private slots:
    void stepsCarryFieldOfViewAndCalibration_data();
    void stepsCarryFieldOfViewAndCalibration();
    void featureExtractorMissesNothingByDefault();
};

void tst_QAbstractVeltapTouchProcess::stepsCarryFieldOfViewAndCalibration_data()
{
    QTest::addColumn<StepMaker>("make");
    QTest::addColumn<QByteArray>("className");
    QTest::newRow("feature extractor")
        << StepMaker([](huxAbstractProcess *parent) { return new Extractor(parent); })
        << QByteArray("QVeltapTouchDataFeatureExtractor");
    QTest::newRow("recorder") << StepMaker([](huxAbstractProcess *parent) {
        return new Recorder(parent);
    }) << QByteArray("QVeltapTouchDataRecorderProcess");
    QTest::newRow("thresholded") << StepMaker([](huxAbstractProcess *parent) {
        return new Thresholder(parent);
    }) << QByteArray("QVeltapTouchDataThresholdedProcess");
}

void tst_QAbstractVeltapTouchProcess::stepsCarryFieldOfViewAndCalibration()
{
    QFETCH(StepMaker, make);
    QFETCH(QByteArray, className);
    Thresholder parent;
    std::unique_ptr<QAbstractVeltapTouchProcess> step(make(&parent));
    // the parent is not passed on
    QVERIFY(!step->parent());

    // a meta-object of its own, with no signals, slots or properties beyond the framework's
    const QMetaObject *meta = step->metaObject();
    QCOMPARE(QByteArray(meta->className()), className);
    QCOMPARE(QByteArray(meta->superClass()->className()),
             QByteArray("QAbstractVeltapTouchProcess"));
    QCOMPARE(QByteArray(meta->superClass()->superClass()->className()),
             QByteArray("huxAbstractProcess"));
    for (const QMetaObject *own : { meta, meta->superClass() }) {
        QCOMPARE(own->methodCount(), own->superClass()->methodCount());
        QCOMPARE(own->propertyCount(), own->superClass()->propertyCount());
    }

    // at first the default field of view (all zero, factors 1) and a zero calibration
    const Producer::CameraFieldOfView initial = step->cameraFOV();
    QVERIFY(initial.isNull());
    QCOMPARE(initial.horizonalFOV(), 0.0);
    QCOMPARE(initial.verticalFOV(), 0.0);
    QCOMPARE(initial.horizontalFactor(), 1.0);
    QCOMPARE(initial.verticalFactor(), 1.0);
    QVERIFY(step->calibrationParameters() == Producer::CalibrationParameters());
    QVERIFY(!step->calibrationParameters().isValid());

    // both are stored as copies
    Producer::CameraFieldOfView fov = Producer::cameraFOV(Producer::KINECT2);
    step->setCameraFOV(fov);
    fov = Producer::cameraFOV(Producer::LEAP);
    QCOMPARE(step->cameraFOV().horizonalFOV(), 70.6);
    QCOMPARE(step->cameraFOV().horizontalResolution(), 512);
    QCOMPARE(step->cameraFOV().verticalFOV(), 60.0);
    QCOMPARE(step->cameraFOV().verticalResolution(), 424);
    QCOMPARE(step->cameraFOV().horizontalFactor(),
             Producer::cameraFOV(Producer::KINECT2).horizontalFactor());

    Producer::CalibrationParameters calibration = someCalibration();
    step->setCalibrationParameters(calibration);
    calibration.a = QVector3D(1, 1, 1);
    QVERIFY(step->calibrationParameters() == someCalibration());
    Producer::CalibrationParameters copy = step->calibrationParameters();
    copy.o1 = QPointF(9, 9);
    QVERIFY(step->calibrationParameters() == someCalibration());
}

void tst_QAbstractVeltapTouchProcess::featureExtractorMissesNothingByDefault()
{
    Extractor extractor;
    QVERIFY(extractor.missingMask().isEmpty());
}

QTEST_GUILESS_MAIN(tst_QAbstractVeltapTouchProcess)
#include "tst_QAbstractVeltapTouchProcess.moc"
