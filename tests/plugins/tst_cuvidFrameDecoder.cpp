#include "cudaDeviceSelection.h"
#include "decoderPluginTest.h"
#include "huxAbstractVideoDecoder.h"
#include "huxCudaApi.h"
#include "huxCudaStandInCounters.h"
#include "huxCudaStandInSwitches.h"
#include "huxH264TestStream.h"
#include "messageRecorder.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace testSupport;
using namespace decoderPluginTest;

namespace {

bool nothingAlive(const HuxCudaStandInCounters &counters)
{
    return counters.contexts == 0 && counters.contextStackDepth == 0 && counters.allocations == 0
        && counters.contextLocks == 0 && counters.decoders == 0 && counters.parsers == 0
        && counters.mappedFrames == 0 && counters.orderingDecoders == 0;
}

std::unique_ptr<huxAbstractVideoDecoder> newDecoder()
{
    return std::unique_ptr<huxAbstractVideoDecoder>(createDecoder("cudaVideoDecoder"));
}

} // namespace

// The CUVID decoder of the cuvidFrameDecoder plug-in, on the stand-in CUDA
// driver and CUVID runtime: what it alone does. What both decoder plug-ins do
// is in tst_decoderPluginDecoding. Every test must leave no CUDA object alive.
class tst_cuvidFrameDecoder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void refusesSession_data();
    void refusesSession();
    void failsFrameStep_data();
    void failsFrameStep();
    void followsFrameGeometry();
    void choosesFastestDevice_data();
    void choosesFastestDevice();

private:
    QTemporaryDir m_dir;
    QMap<QString, huxH264TestStream> m_streams;
};

void tst_cuvidFrameDecoder::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(loadPlugin("cuvidFrameDecoder"), "the cuvidFrameDecoder plug-in does not load");

    const huxH264TestStreamMaker maker(m_dir.path(), huxH264TestStreamMaker::BlockChroma);
    QVERIFY(maker.make("baseline", QSize(320, 240), 12,
                       { "-preset", "ultrafast", "-profile:v", "baseline" },
                       &m_streams["baseline"]));
    // as many bytes per frame as 320x240: both take a 512-byte pitch
    QVERIFY(maker.make("wide", QSize(480, 240), 2,
                       { "-preset", "ultrafast", "-profile:v", "baseline" }, &m_streams["wide"]));
}

void tst_cuvidFrameDecoder::init()
{
    for (const char *name : huxCudaStandInSwitch::all)
        qunsetenv(name);
}

void tst_cuvidFrameDecoder::cleanup()
{
    init();
    const HuxCudaStandInCounters counters = huxCudaStandInCounters();
    // a failed test must not leave its contexts current for the next one
    while (cuCtxPopCurrent_v2(nullptr) == CUDA_SUCCESS) { }
    QVERIFY2(nothingAlive(counters), "a test left CUDA objects alive");
}

void tst_cuvidFrameDecoder::refusesSession_data()
{
    QTest::addColumn<QByteArray>("switchName");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("warning");

    QTest::newRow("driver refuses")
        << QByteArray("FAIL_INIT") << QByteArray("CUDA_ERROR_NOT_PERMITTED") << "cuInit failed";
    QTest::newRow("no device") << QByteArray("DEVICE_COUNT") << QByteArray("0") << "cuInit failed";
    QTest::newRow("device busy")
        << QByteArray("FAIL_CONTEXT") << QByteArray("CUDA_ERROR_DEVICE_UNAVAILABLE")
        << "cuCtxCreate failed CUDA_ERROR_DEVICE_UNAVAILABLE (CUDA-capable device(s) is/are busy "
           "or unavailable)";
    QTest::newRow("context lock") << QByteArray("FAIL_CTXLOCK") << QByteArray("999")
                                  << "cuvidCtxLockCreate failed CUDA_ERROR_UNKNOWN (unknown error)";
    QTest::newRow("decoder")
        << QByteArray("FAIL_DECODER") << QByteArray("CUDA_ERROR_NOT_SUPPORTED")
        << "cuvidCreateDecoder failed CUDA_ERROR_NOT_SUPPORTED (operation not supported)";
    QTest::newRow("parser") << QByteArray("FAIL_PARSER") << QByteArray("2")
                            << "cuvidCreateVideoParser failed CUDA_ERROR_OUT_OF_MEMORY (out of "
                               "memory)";
    QTest::newRow("result without a name") << QByteArray("FAIL_CONTEXT") << QByteArray("5")
                                           << "cuCtxCreate failed Unknown CUresult code: 5)";
}

void tst_cuvidFrameDecoder::refusesSession()
{
    QFETCH(QByteArray, switchName);
    QFETCH(QByteArray, value);
    QFETCH(QString, warning);
    const huxH264TestStream &input = m_streams["baseline"];
    const auto decoder = newDecoder();

    qputenv("HUX_CUDA_STANDIN_" + switchName, value);
    QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    QVERIFY(!decoder->initialize(input.size));
    QVERIFY(!decoder->isInitialized());
    // what was made before the failing step is gone again
    QVERIFY(nothingAlive(huxCudaStandInCounters()));
    decoder->setInput(input.accessUnits.first(), 0);
    QCOMPARE(decoder->update(), 1);

    // once the device is there again, the same decoder works
    init();
    QVERIFY(decoder->initialize(input.size));
    QCOMPARE(decoder->update(), 0);
    QVERIFY(visiblePsnr(currentPicture(*decoder), input.reference.first()) >= 40.);
}

void tst_cuvidFrameDecoder::failsFrameStep_data()
{
    QTest::addColumn<QByteArray>("switchName");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QStringList>("warnings");

    const QString parseFailed =
        QStringLiteral("cuvidParseVideoData failed CUDA_ERROR_UNKNOWN (unknown error)");
    const QString launch = QStringLiteral(" CUDA_ERROR_LAUNCH_FAILED (unspecified launch failure)");
    QTest::newRow("context not made current")
        << QByteArray("FAIL_PUSH") << QByteArray("CUDA_ERROR_INVALID_CONTEXT")
        << QStringList { "cuCtxPushCurrent failed CUDA_ERROR_INVALID_CONTEXT (invalid device "
                         "context)" };
    QTest::newRow("access unit rejected")
        << QByteArray("FAIL_PARSE") << QByteArray("1")
        << QStringList { "cuvidParseVideoData failed CUDA_ERROR_INVALID_VALUE (invalid argument)" };
    QTest::newRow("map") << QByteArray("FAIL_MAP") << QByteArray("CUDA_ERROR_LAUNCH_FAILED")
                         << QStringList { "cuvidMapVideoFrame failed" + launch, parseFailed };
    QTest::newRow("copy, still unmapped")
        << QByteArray("FAIL_COPY") << QByteArray("CUDA_ERROR_LAUNCH_FAILED")
        << QStringList { "cuMemcpyDtoH failed" + launch, parseFailed };
    QTest::newRow("unmap") << QByteArray("FAIL_UNMAP") << QByteArray("CUDA_ERROR_LAUNCH_FAILED")
                           << QStringList { "cuvidUnmapVideoFrame failed" + launch, parseFailed };
}

void tst_cuvidFrameDecoder::failsFrameStep()
{
    QFETCH(QByteArray, switchName);
    QFETCH(QByteArray, value);
    QFETCH(QStringList, warnings);
    const huxH264TestStream &input = m_streams["baseline"];
    {
        const auto decoder = newDecoder();
        QVERIFY(decoder->initialize(input.size));
        qputenv("HUX_CUDA_STANDIN_" + switchName, value);
        for (const QString &warning : warnings)
            QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        decoder->setInput(input.accessUnits.first(), 0);
        QCOMPARE(decoder->update(), 1);
        // the context is popped again, a copied-from frame unmapped
        const HuxCudaStandInCounters counters = huxCudaStandInCounters();
        QCOMPARE(counters.contextStackDepth, 0);
        QCOMPARE(counters.mappedFrames, switchName == "FAIL_UNMAP" ? 1 : 0);
    }
    // the decoder releases what stayed mapped
    QVERIFY(nothingAlive(huxCudaStandInCounters()));
}

// A new stream whose frames take as many bytes as the last one's still gets
// its own width and pitch.
void tst_cuvidFrameDecoder::followsFrameGeometry()
{
    const huxH264TestStream &first = m_streams["baseline"];
    const huxH264TestStream &second = m_streams["wide"];
    const auto decoder = newDecoder();
    QVERIFY(decoder->initialize(first.size));
    decoder->setInput(first.accessUnits.first(), 0);
    QCOMPARE(decoder->update(), 0);
    QCOMPARE(decoder->outputSize(), QSize(320, 240));

    QVERIFY(decoder->initialize(second.size));
    decoder->setInput(second.accessUnits.first(), 0);
    QCOMPARE(decoder->update(), 0);
    QCOMPARE(decoder->outputSize(), QSize(480, 240));
    QVERIFY(visiblePsnr(currentPicture(*decoder), second.reference.first()) >= 40.);
}

void tst_cuvidFrameDecoder::choosesFastestDevice_data()
{
    QTest::addColumn<QByteArray>("deviceCount");
    QTest::addColumn<int>("chosen");

    // the stand-in's first device is the fastest of the first three, the fourth of all
    QTest::newRow("one device") << QByteArray("1") << 0;
    QTest::newRow("three devices") << QByteArray("3") << 0;
    QTest::newRow("four devices") << QByteArray("4") << 3;
    QTest::newRow("none") << QByteArray("0") << -1;
}

void tst_cuvidFrameDecoder::choosesFastestDevice()
{
    QFETCH(QByteArray, deviceCount);
    QFETCH(int, chosen);
    QCOMPARE(cuInit(0), CUDA_SUCCESS);
    qputenv("HUX_CUDA_STANDIN_DEVICE_COUNT", deviceCount);

    QString error;
    QCOMPARE(cudaDeviceSelection::highestThroughputDevice(&error), chosen);
    QCOMPARE(error.isEmpty(), chosen >= 0);
    if (chosen < 0)
        return;

    // the decoder works on the chosen device
    const auto decoder = newDecoder();
    const messageRecorder recorder;
    QVERIFY(decoder->initialize(QSize(320, 240)));
    const auto chosenDevice = recorder.matching(QtDebugMsg, "Decoding on CUDA device");
    QCOMPARE(chosenDevice.size(), 1);
    QVERIFY2(chosenDevice.first().text.endsWith(QStringLiteral("Device %1").arg(chosen)),
             qPrintable(chosenDevice.first().text));
}

QTEST_GUILESS_MAIN(tst_cuvidFrameDecoder)
#include "tst_cuvidFrameDecoder.moc"
