#include "decoderPluginTest.h"
#include "huxAbstractVideoDecoder.h"
#include "huxH264TestStream.h"
#include "huxMfxStandInSwitches.h"
#include "messageRecorder.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace testSupport;
using namespace decoderPluginTest;

namespace {

std::unique_ptr<huxAbstractVideoDecoder> newDecoder()
{
    return std::unique_ptr<huxAbstractVideoDecoder>(createDecoder("quickSyncDecoder"));
}

// statuses of the Intel Media SDK that the decoder passes on
constexpr int deviceFailed = -17; // MFX_ERR_DEVICE_FAILED
constexpr int moreData = -10; // MFX_ERR_MORE_DATA

} // namespace

// The Intel Media SDK decoder of the quickSyncDecoder plug-in, through
// Debian's SDK dispatcher and the stand-in runtime: what it alone does. What
// both decoder plug-ins do is in tst_decoderPluginDecoding.
class tst_quickSyncDecoder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void opensSessionForAccelerationType_data();
    void opensSessionForAccelerationType();
    void decodesThroughRuntimeAnswers_data();
    void decodesThroughRuntimeAnswers();
    void givesUpOnStuckDevice_data();
    void givesUpOnStuckDevice();
    void waitsForStreamHeader();
    void keepsDecodingAcrossSequenceHeaderChange();
    void linksDebianDispatcher();

private:
    bool decodeAll(huxAbstractVideoDecoder *decoder, const huxH264TestStream &stream);
    //! A decoder for the baseline stream on a runtime with the test switch set; null on failure.
    std::unique_ptr<huxAbstractVideoDecoder> baselineDecoderWith(const QByteArray &switchName,
                                                                 const QByteArray &value);

    QTemporaryDir m_dir;
    QMap<QString, huxH264TestStream> m_streams;
};

void tst_quickSyncDecoder::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(loadPlugin("quickSyncDecoder"), "the quickSyncDecoder plug-in does not load");

    const huxH264TestStreamMaker maker(m_dir.path(), huxH264TestStreamMaker::InterpolatedChroma);
    const QStringList baseline { "-preset", "ultrafast", "-profile:v", "baseline" };
    QVERIFY(maker.make("baseline", QSize(320, 240), 12, baseline, &m_streams["baseline"]));
    QVERIFY(maker.make("smaller", QSize(176, 144), 3, baseline, &m_streams["smaller"]));
}

void tst_quickSyncDecoder::init()
{
    for (const char *name : huxMfxStandInSwitch::all)
        qunsetenv(name);
}

// Feeds every access unit and checks each picture against ffmpeg's, in order.
bool tst_quickSyncDecoder::decodeAll(huxAbstractVideoDecoder *decoder,
                                     const huxH264TestStream &stream)
{
    int shown = 0;
    for (int unit = 0; unit < stream.accessUnits.size(); ++unit) {
        decoder->setInput(stream.accessUnits.at(unit), unit * 40);
        if (decoder->update() != 0)
            return false;
        if (decoder->outputSize() == QSize(-1, -1))
            continue;
        const QImage picture = outputImage(copyOutput(*decoder), decoder->outputSize());
        const double quality = visiblePsnr(picture, stream.reference.at(shown++));
        if (quality < 40.) {
            qWarning() << describe(unit, quality);
            return false;
        }
    }
    return shown == stream.accessUnits.size();
}

std::unique_ptr<huxAbstractVideoDecoder>
tst_quickSyncDecoder::baselineDecoderWith(const QByteArray &switchName, const QByteArray &value)
{
    // the runtime reads its switches when the decoder opens its session
    qputenv(QByteArray("HUX_MFX_STANDIN_") + switchName, value);
    auto decoder = newDecoder();
    if (!decoder || !decoder->initialize(m_streams["baseline"].size))
        return nullptr;
    return decoder;
}

void tst_quickSyncDecoder::opensSessionForAccelerationType_data()
{
    QTest::addColumn<int>("acceleration");
    QTest::addColumn<bool>("hardwareAvailable");
    QTest::addColumn<QString>("implementation"); // empty: the session is refused

    QTest::newRow("software") << 0 << true << "MFX_IMPL_SOFTWARE";
    QTest::newRow("automatic, software runtime") << 2 << false << "MFX_IMPL_SOFTWARE";
    QTest::newRow("hardware") << 1 << true << "MFX_IMPL_HARDWARE MFX_IMPL_VIA_VAAPI";
    QTest::newRow("hardware refused") << 1 << false << QString();
}

void tst_quickSyncDecoder::opensSessionForAccelerationType()
{
    QFETCH(int, acceleration);
    QFETCH(bool, hardwareAvailable);
    QFETCH(QString, implementation);
    if (hardwareAvailable)
        qputenv("HUX_MFX_STANDIN_ALLOW_HARDWARE", "1");
    const huxH264TestStream &input = m_streams["baseline"];
    const auto decoder = newDecoder();
    decoder->setAccelerationType(huxAbstractVideoDecoder::AccelerationType(acceleration));

    if (implementation.isEmpty()) {
        QTest::ignoreMessage(QtWarningMsg, "Unsupported feature/library load error.");
        QVERIFY(!decoder->initialize(input.size));
        QVERIFY(!decoder->isInitialized());
        decoder->setInput(input.accessUnits.first(), 0);
        QCOMPARE(decoder->update(), 1);
        return;
    }
    {
        const messageRecorder recorder;
        QVERIFY(decoder->initialize(input.size));
        const auto reported = recorder.matching(QtDebugMsg, "Implementation:");
        QCOMPARE(reported.size(), 1);
        QVERIFY2(reported.first().text.startsWith("Implementation: " + implementation + ' '),
                 qPrintable(reported.first().text));
        QVERIFY(reported.first().text.endsWith("API Version: 1.35"));
    }
    QVERIFY(decodeAll(decoder.get(), input));
}

void tst_quickSyncDecoder::decodesThroughRuntimeAnswers_data()
{
    QTest::addColumn<QByteArray>("switchName");
    QTest::addColumn<QByteArray>("value");

    QTest::newRow("device busy") << QByteArray("DEVICE_BUSY") << QByteArray("3");
    QTest::newRow("more surfaces") << QByteArray("MORE_SURFACE") << QByteArray("2");
    QTest::newRow("reference surface kept locked") << QByteArray("KEEP_LOCKED") << QByteArray("1");
}

void tst_quickSyncDecoder::decodesThroughRuntimeAnswers()
{
    QFETCH(QByteArray, switchName);
    QFETCH(QByteArray, value);
    const auto decoder = baselineDecoderWith(switchName, value);
    QVERIFY(decoder);
    QVERIFY(decodeAll(decoder.get(), m_streams["baseline"]));
}

void tst_quickSyncDecoder::givesUpOnStuckDevice_data()
{
    QTest::addColumn<QByteArray>("switchName");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("warning");

    // about a quarter of an hour of busy answers at 1 ms each
    QTest::newRow("device busy without end")
        << QByteArray("DEVICE_BUSY") << QByteArray("999999") << "The device stayed busy";
    QTest::newRow("frame never finishes")
        << QByteArray("STUCK_SYNC") << QByteArray("1") << "The device did not finish";
}

// A stuck device must leave the decoder thread free within a few seconds,
// the frame reported as failed.
void tst_quickSyncDecoder::givesUpOnStuckDevice()
{
    QFETCH(QByteArray, switchName);
    QFETCH(QByteArray, value);
    QFETCH(QString, warning);
    const auto decoder = baselineDecoderWith(switchName, value);
    QVERIFY(decoder);
    const huxH264TestStream &input = m_streams["baseline"];

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^" + warning));
    QTest::ignoreMessage(QtWarningMsg, "Device operation failure.");
    QElapsedTimer clock;
    clock.start();
    decoder->setInput(input.accessUnits.first(), 0);
    QCOMPARE(decoder->update(), deviceFailed);
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(decoder->outputSize(), QSize(-1, -1));
}

void tst_quickSyncDecoder::waitsForStreamHeader()
{
    const huxH264TestStream &input = m_streams["baseline"];
    const auto decoder = newDecoder();
    QVERIFY(decoder->initialize(input.size));

    // a predicted picture without the headers before it
    decoder->setInput(input.accessUnits.at(1), 0);
    QTest::ignoreMessage(QtWarningMsg, "More input data expected.");
    QCOMPARE(decoder->update(), moreData);
    QCOMPARE(decoder->outputSize(), QSize(-1, -1));

    decoder->setInput(input.accessUnits.at(0), 40);
    QCOMPARE(decoder->update(), 0);
    const QImage picture = outputImage(copyOutput(*decoder), decoder->outputSize());
    QVERIFY(visiblePsnr(picture, input.reference.at(0)) >= 40.);
}

// A stream that goes on at a smaller size without a new initialize(): the
// runtime announces the new header and every access unit still gives its picture.
void tst_quickSyncDecoder::keepsDecodingAcrossSequenceHeaderChange()
{
    const huxH264TestStream &first = m_streams["baseline"];
    const huxH264TestStream &second = m_streams["smaller"];
    const auto decoder = newDecoder();
    QVERIFY(decoder->initialize(first.size));
    QVERIFY(decodeAll(decoder.get(), first));
    for (int unit = 0; unit < second.accessUnits.size(); ++unit) {
        decoder->setInput(second.accessUnits.at(unit), 0);
        QCOMPARE(decoder->update(), 0);
        QVERIFY2(decoder->outputSize() != QSize(-1, -1), qPrintable(QString::number(unit)));
    }
}

// The plug-in reaches the SDK through Debian's dispatcher, never the runtime itself.
void tst_quickSyncDecoder::linksDebianDispatcher()
{
    QProcess ldd;
    ldd.start("ldd", { pluginFilePath("quickSyncDecoder") });
    QVERIFY(ldd.waitForFinished());
    QCOMPARE(ldd.exitCode(), 0);
    const QString libraries = QString::fromLocal8Bit(ldd.readAllStandardOutput());
    QVERIFY2(!libraries.contains("libmfx-gen"), qPrintable(libraries));
    const QRegularExpressionMatch dispatcher =
        QRegularExpression(R"(libmfx\.so\.1 => (\S+))").match(libraries);
    QVERIFY2(dispatcher.hasMatch(), qPrintable(libraries));

    const QString file = QFileInfo(dispatcher.captured(1)).canonicalFilePath();
    QProcess owner;
    owner.start("dpkg-query", { "-S", file });
    QVERIFY(owner.waitForFinished());
    QVERIFY2(owner.exitCode() == 0, qPrintable(file));
    QVERIFY2(owner.readAllStandardOutput().startsWith("libmfx1:"), qPrintable(file));
}

QTEST_GUILESS_MAIN(tst_quickSyncDecoder)
#include "tst_quickSyncDecoder.moc"
