#include "QSkeletonDataAbstractProcess.h"
#include "huxSyntheticUser.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTest>

namespace {
// a step that counts its hooks and outputs its channel-0 frame with id 100
class CountingStep : public QSkeletonDataAbstractProcess
{
    Q_OBJECT
public:
    using QSkeletonDataAbstractProcess::QSkeletonDataAbstractProcess;
    QString identifier() const override { return QStringLiteral("countingStep"); }

    QList<int> channelsSet;
    int generated = 0;

protected:
    void onInputSet(const QSkeletonData &, int channel) override { channelsSet << channel; }
    int generateData() override
    {
        ++generated;
        r_output() = input(0);
        r_output().setId(100);
        return 0;
    }
};

// a step that relies on the default hooks
class PlainStep : public QSkeletonDataAbstractProcess
{
    Q_OBJECT
public:
    using QSkeletonDataAbstractProcess::QSkeletonDataAbstractProcess;
    QString identifier() const override { return QStringLiteral("plainStep"); }
};

// a parent that is a framework process
class ParentProcess : public huxAbstractProcess
{
    Q_OBJECT
public:
    QString identifier() const override { return QStringLiteral("parent"); }
    int update() override { return 0; }
};

QVector3D scaledToRealWorld(const QPointF &point, void *userData, bool &ok)
{
    ok = true;
    const float factor = *static_cast<float *>(userData);
    return QVector3D(float(point.x()) * factor, float(point.y()) * factor, factor);
}

QPointF droppedDepth(const QVector3D &point, void *, bool &ok)
{
    ok = point.z() > 0;
    return QPointF(double(point.x()), double(point.y()));
}
} // namespace

class tst_QSkeletonDataAbstractProcess : public QObject
{
    Q_OBJECT
private slots:
    void newStep();
    void updateWithoutInputFails();
    void inputsLiveOnChannels();
    void enabledStepComputes();
    void disabledStepPassesChannelZero_data();
    void disabledStepPassesChannelZero();
    void defaultHooksReportFailure();
    void frameworkInputsDoNotReachChannels();
    void parents();
    void conversions();
};

void tst_QSkeletonDataAbstractProcess::newStep()
{
    CountingStep step;
    QVERIFY(step.enabled());
    QCOMPARE(step.property("enabled").toBool(), true);
    QVERIFY(step.outputSkeletonData().isNull());
    QVERIFY(step.input(0).isNull());
}

void tst_QSkeletonDataAbstractProcess::updateWithoutInputFails()
{
    CountingStep step;
    QTest::ignoreMessage(
        QtWarningMsg,
        QRegularExpression("^set input\\(s\\) must be called prior to calling .*update"));
    QCOMPARE(step.update(), 1);
    QCOMPARE(step.generated, 0);
    QVERIFY(step.outputSkeletonData().isNull());
}

void tst_QSkeletonDataAbstractProcess::inputsLiveOnChannels()
{
    huxSyntheticUser first(1), second(2);
    CountingStep step;
    step.setInput(first.nextFrame());
    QCOMPARE(step.input(0).id(), 1);
    step.setInput(second.nextFrame(), 0);
    QCOMPARE(step.input(0).id(), 2);
    step.setInput(first.nextFrame(), 3);
    QCOMPARE(step.input(3).id(), 1);
    QVERIFY(step.input(5).isNull());
    QCOMPARE(step.channelsSet, QList<int>({ 0, 0, 3 }));
}

void tst_QSkeletonDataAbstractProcess::enabledStepComputes()
{
    CountingStep step;
    const QSkeletonData frame = huxSyntheticUser(7).nextFrame();
    step.setInput(frame);
    QCOMPARE(step.update(), 0);
    QCOMPARE(step.generated, 1);
    QCOMPARE(step.outputSkeletonData().id(), 100);
    QCOMPARE(step.input(0).id(), 7); // the stored input is not the output
}

void tst_QSkeletonDataAbstractProcess::disabledStepPassesChannelZero_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<bool>("passed");
    QTest::newRow("frame on channel 0") << 0 << true;
    QTest::newRow("frame on channel 2 only") << 2 << false;
}

void tst_QSkeletonDataAbstractProcess::disabledStepPassesChannelZero()
{
    QFETCH(int, channel);
    QFETCH(bool, passed);
    CountingStep step;
    step.setProperty("enabled", false);
    QVERIFY(!step.enabled());
    const QSkeletonData frame = huxSyntheticUser(7).nextFrame();
    step.setInput(frame, channel);
    QCOMPARE(step.update(), 0);
    QCOMPARE(step.generated, 0);
    if (passed)
        QCOMPARE(step.outputSkeletonData(), frame);
    else
        QVERIFY(step.outputSkeletonData().isNull());
}

void tst_QSkeletonDataAbstractProcess::defaultHooksReportFailure()
{
    QLoggingCategory::setFilterRules(QStringLiteral("hux.nect.debug=true"));
    PlainStep step;
    QTest::ignoreMessage(
        QtDebugMsg,
        QRegularExpression("^Using default implementation of .*onInputSet.* for PlainStep"));
    step.setInput(huxSyntheticUser().nextFrame());
    QTest::ignoreMessage(
        QtDebugMsg,
        QRegularExpression("^Using default implementation of .*generateData.* for PlainStep"));
    QCOMPARE(step.update(), 1);
    QLoggingCategory::setFilterRules(QString());
}

void tst_QSkeletonDataAbstractProcess::frameworkInputsDoNotReachChannels()
{
    CountingStep step;
    huxAbstractProcess &asProcess = step;
    asProcess.setInput(static_cast<huxAbstractData *>(nullptr), 0);
    QVERIFY(step.channelsSet.isEmpty());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^set input"));
    QCOMPARE(step.update(), 1);
}

void tst_QSkeletonDataAbstractProcess::parents()
{
    ParentProcess process;
    auto *underProcess = new CountingStep(&process);
    QCOMPARE(underProcess->parent(), &process);

    QObject plainOwner;
    auto *underObject = new CountingStep(&plainOwner);
    QCOMPARE(underObject->parent(), &plainOwner);

    CountingStep orphan;
    QVERIFY(!orphan.parent());
}

void tst_QSkeletonDataAbstractProcess::conversions()
{
    bool ok = true;
    QCOMPARE(QSkeletonDataAbstractProcess::convertProjectiveToRealWorld(QPointF(1, 2), ok),
             QVector3D());
    QVERIFY(!ok);
    ok = true;
    QCOMPARE(QSkeletonDataAbstractProcess::convertRealWorldToProjective(QVector3D(1, 2, 3), ok),
             QPointF());
    QVERIFY(!ok);

    float factor = 10.0f;
    QSkeletonDataAbstractProcess::registerProjectiveToRealWorldFunction(scaledToRealWorld, &factor);
    QSkeletonDataAbstractProcess::registerRealWorlToProjectiveFunction(droppedDepth, nullptr);
    QCOMPARE(QSkeletonDataAbstractProcess::convertProjectiveToRealWorld(QPointF(1, 2), ok),
             QVector3D(10, 20, 10));
    QVERIFY(ok);
    QCOMPARE(QSkeletonDataAbstractProcess::convertRealWorldToProjective(QVector3D(4, 5, 6), ok),
             QPointF(4, 5));
    QVERIFY(ok);
    // the function decides ok
    QSkeletonDataAbstractProcess::convertRealWorldToProjective(QVector3D(4, 5, -1), ok);
    QVERIFY(!ok);

    // a null function removes the conversion
    QSkeletonDataAbstractProcess::registerProjectiveToRealWorldFunction(nullptr, &factor);
    QCOMPARE(QSkeletonDataAbstractProcess::convertProjectiveToRealWorld(QPointF(1, 2), ok),
             QVector3D());
    QVERIFY(!ok);
    QSkeletonDataAbstractProcess::registerRealWorlToProjectiveFunction(nullptr, nullptr);
}

QTEST_GUILESS_MAIN(tst_QSkeletonDataAbstractProcess)
#include "tst_QSkeletonDataAbstractProcess.moc"
