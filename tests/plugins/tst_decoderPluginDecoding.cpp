// What both hardware decoder plug-ins do alike, run once per back-end: the
// Intel Media SDK decoder of quickSyncDecoder on the stand-in Intel runtime,
// the CUVID decoder of cuvidFrameDecoder on the stand-in CUDA driver and
// CUVID runtime. What one back-end alone does is tested in its own suite.

#include "decoderPluginTest.h"
#include "huxAbstractVideoDecoder.h"
#include "huxCudaApi.h"
#include "huxCudaStandInCounters.h"
#include "huxCudaStandInSwitches.h"
#include "huxH264TestStream.h"
#include "huxMfxStandInCounters.h"
#include "huxMfxStandInSwitches.h"

#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

using namespace testSupport;
using namespace decoderPluginTest;

namespace {

using counterValues = QMap<QString, qint64>;
using switchValues = QList<QPair<QByteArray, QByteArray>>;

counterValues mfxCounters()
{
    const HuxMfxStandInCountersFunction function = huxMfxStandInCountersLookup();
    const HuxMfxStandInCounters counters = function ? function() : HuxMfxStandInCounters {};
    return {
        { "sessionsOpened", counters.sessionsOpened }, { "liveSessions", counters.liveSessions },
        { "liveDecoders", counters.liveDecoders },     { "liveVpps", counters.liveVpps },
        { "pendingTasks", counters.pendingTasks },     { "surfaceLocks", counters.surfaceLocks }
    };
}

counterValues cudaCounters()
{
    const HuxCudaStandInCounters counters = huxCudaStandInCounters();
    return { { "contexts", counters.contexts },
             { "contextStackDepth", counters.contextStackDepth },
             { "allocations", counters.allocations },
             { "contextLocks", counters.contextLocks },
             { "decoders", counters.decoders },
             { "parsers", counters.parsers },
             { "mappedFrames", counters.mappedFrames },
             { "orderingDecoders", counters.orderingDecoders } };
}

void clearMfxSwitches()
{
    for (const char *name : huxMfxStandInSwitch::all)
        qunsetenv(name);
}

void clearCudaSwitches()
{
    for (const char *name : huxCudaStandInSwitch::all)
        qunsetenv(name);
    // a failed test must not leave its contexts current for the next one
    while (cuCtxPopCurrent_v2(nullptr) == CUDA_SUCCESS) { }
}

// The differences between the two back-ends, one row each.
struct backEndRow
{
    QString plugin; //!< the plug-in's file base name
    QString decoderKey; //!< the factory's key for its decoder
    QByteArray className;
    huxH264TestStreamMaker::Reference chroma; //!< how its BGRA output takes the chroma
    QSize sizeWithoutPicture; //!< outputSize() while there is no picture
    bool inputDropsPicture = false; //!< setInput() drops the previous picture
    std::function<void()> clearSwitches; //!< and whatever else a test may leave behind
    std::function<counterValues()> counters;
    //! counters that are zero after every test and once a decoder is gone
    QStringList zeroWithoutDecoder;
    //! counters while one decoder decodes, also after many initialize() calls
    counterValues whileDecoding;
    //! a counter that grows by one with every initialize(); empty: none
    QString openedPerInitialize;
    //! counters between two calls of a decoding decoder
    counterValues betweenCalls;

    // a decode error at the third access unit
    switchValues decodeErrorSwitches;
    int decodeErrorCode = 0;
    QStringList decodeErrorWarnings;

    //! the warning of the calls that need a picture when there is none; empty: none
    QString noPictureWarning;
};

} // namespace

Q_DECLARE_METATYPE(backEndRow)

class tst_decoderPluginDecoding : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data();
    void initTestCase();
    void init();
    void cleanup();

    void decodesLikeFfmpeg_data();
    void decodesLikeFfmpeg();
    void recoversAtKeyFrameAfterDecodeError();
    void decodesFrameOverOneMebibyteWhole();
    void reinitialisationsLeaveOneSession();
    void reportsMissingPicture();

private:
    std::unique_ptr<huxAbstractVideoDecoder> newDecoder() const;
    const huxH264TestStream &stream(const QString &name) const;

    QTemporaryDir m_dir;
    //! per chroma reference
    QMap<int, QMap<QString, huxH264TestStream>> m_streams;
};

void tst_decoderPluginDecoding::initTestCase_data()
{
    QTest::addColumn<backEndRow>("backEnd");

    backEndRow quickSync;
    quickSync.plugin = QStringLiteral("quickSyncDecoder");
    quickSync.decoderKey = QStringLiteral("quickSyncDecoder");
    quickSync.className = "quickSyncDecoder";
    quickSync.chroma = huxH264TestStreamMaker::InterpolatedChroma;
    quickSync.sizeWithoutPicture = QSize(-1, -1);
    quickSync.inputDropsPicture = true;
    quickSync.clearSwitches = clearMfxSwitches;
    quickSync.counters = mfxCounters;
    quickSync.whileDecoding = { { "liveSessions", 1 }, { "liveDecoders", 1 }, { "liveVpps", 1 } };
    quickSync.openedPerInitialize = QStringLiteral("sessionsOpened");
    quickSync.decodeErrorSwitches = { { huxMfxStandInSwitch::decodeError, "3" } };
    quickSync.decodeErrorCode = -17; // MFX_ERR_DEVICE_FAILED
    quickSync.decodeErrorWarnings = QStringList { "Device operation failure." };
    quickSync.noPictureWarning = QStringLiteral("No Image");
    QTest::newRow("quickSync") << quickSync;

    backEndRow cuvid;
    cuvid.plugin = QStringLiteral("cuvidFrameDecoder");
    cuvid.decoderKey = QStringLiteral("cudaVideoDecoder");
    cuvid.className = "cuvidFrameDecoder";
    cuvid.chroma = huxH264TestStreamMaker::BlockChroma;
    cuvid.sizeWithoutPicture = QSize(0, 0);
    cuvid.clearSwitches = clearCudaSwitches;
    cuvid.counters = cudaCounters;
    cuvid.zeroWithoutDecoder = cudaCounters().keys();
    cuvid.whileDecoding = { { "contexts", 1 }, { "contextLocks", 1 }, { "decoders", 1 },
                            { "parsers", 1 },  { "mappedFrames", 0 }, { "contextStackDepth", 0 } };
    cuvid.betweenCalls = { { "contextStackDepth", 0 } };
    cuvid.decodeErrorSwitches = { { "HUX_CUDA_STANDIN_FAIL_DECODE", "CUDA_ERROR_LAUNCH_FAILED" },
                                  { "HUX_CUDA_STANDIN_FAIL_DECODE_AT", "3" } };
    cuvid.decodeErrorCode = 1;
    cuvid.decodeErrorWarnings = QStringList {
        "cuvidDecodePicture failed CUDA_ERROR_LAUNCH_FAILED (unspecified launch failure)",
        "cuvidParseVideoData failed CUDA_ERROR_UNKNOWN (unknown error)"
    };
    QTest::newRow("cuvid") << cuvid;
}

void tst_decoderPluginDecoding::initTestCase()
{
    QVERIFY(m_dir.isValid());
    for (const char *plugin : { "quickSyncDecoder", "cuvidFrameDecoder" }) {
        QVERIFY2(loadPlugin(plugin), plugin);
        const auto chroma = QByteArray(plugin) == "quickSyncDecoder"
            ? huxH264TestStreamMaker::InterpolatedChroma
            : huxH264TestStreamMaker::BlockChroma;
        const QString folder = QDir(m_dir.path()).filePath(plugin);
        QVERIFY(QDir().mkpath(folder));
        const huxH264TestStreamMaker maker(folder, chroma);
        QVERIFY(makeCommonStreams(maker, { "-bf", "2" }, &m_streams[chroma]));
    }
}

void tst_decoderPluginDecoding::init()
{
    QFETCH_GLOBAL(backEndRow, backEnd);
    backEnd.clearSwitches();
}

void tst_decoderPluginDecoding::cleanup()
{
    QFETCH_GLOBAL(backEndRow, backEnd);
    const counterValues counters = backEnd.counters();
    backEnd.clearSwitches();
    for (const QString &name : qAsConst(backEnd.zeroWithoutDecoder))
        QVERIFY2(counters.value(name) == 0, qPrintable(name + " left alive by the test"));
}

std::unique_ptr<huxAbstractVideoDecoder> tst_decoderPluginDecoding::newDecoder() const
{
    QFETCH_GLOBAL(backEndRow, backEnd);
    return std::unique_ptr<huxAbstractVideoDecoder>(createDecoder(backEnd.decoderKey));
}

const huxH264TestStream &tst_decoderPluginDecoding::stream(const QString &name) const
{
    QFETCH_GLOBAL(backEndRow, backEnd);
    return *m_streams.constFind(backEnd.chroma)->constFind(name);
}

void tst_decoderPluginDecoding::decodesLikeFfmpeg_data()
{
    QTest::addColumn<QString>("streamName");
    QTest::addColumn<QSize>("outputSize");
    QTest::addColumn<int>("reorderDelay");

    QTest::newRow("baseline, 320x240") << "baseline" << QSize(320, 240) << 0;
    QTest::newRow("main, B-frames") << "main" << QSize(320, 240) << 2;
    QTest::newRow("1920x1080 in 1088-line surfaces") << "hd" << QSize(1920, 1088) << 0;
}

void tst_decoderPluginDecoding::decodesLikeFfmpeg()
{
    QFETCH_GLOBAL(backEndRow, backEnd);
    QFETCH(QString, streamName);
    QFETCH(QSize, outputSize);
    QFETCH(int, reorderDelay);
    const huxH264TestStream &input = stream(streamName);
    const auto decoder = newDecoder();
    QVERIFY(decoder);
    QCOMPARE(decoder->metaObject()->className(), backEnd.className.constData());
    QVERIFY(decoder->initialize(input.size));
    QCOMPARE(decoder->frameSize(), input.size);

    // ffmpeg's pictures in ffmpeg's order: a picture held back for
    // reordering comes with a later access unit
    int shown = 0;
    for (int unit = 0; unit < input.accessUnits.size(); ++unit) {
        decoder->setInput(input.accessUnits.at(unit), unit * 40);
        if (backEnd.inputDropsPicture)
            QCOMPARE(decoder->outputSize(), backEnd.sizeWithoutPicture);
        QCOMPARE(decoder->update(), 0);
        if (decoder->outputSize().isEmpty()) {
            QCOMPARE(decoder->outputSize(), backEnd.sizeWithoutPicture);
            QVERIFY2(reorderDelay > 0, qPrintable(QString::number(unit)));
            continue;
        }
        QCOMPARE(decoder->outputSize(), outputSize);
        const QImage picture = currentPicture(*decoder);
        const double quality = visiblePsnr(picture, input.reference.at(shown++));
        QVERIFY2(quality >= 40., qPrintable(describe(unit, quality)));
        // the image wraps the same pixels
        QCOMPARE(decoder->imageOutput(), picture);
    }
    QVERIFY2(shown >= input.accessUnits.size() - reorderDelay, qPrintable(QString::number(shown)));
    const counterValues counters = backEnd.counters();
    for (auto it = backEnd.betweenCalls.cbegin(); it != backEnd.betweenCalls.cend(); ++it)
        QCOMPARE(counters.value(it.key()), it.value());
}

void tst_decoderPluginDecoding::recoversAtKeyFrameAfterDecodeError()
{
    QFETCH_GLOBAL(backEndRow, backEnd);
    for (const auto &setting : qAsConst(backEnd.decodeErrorSwitches))
        qputenv(setting.first, setting.second);
    const huxH264TestStream &input = stream("baseline");
    const auto decoder = newDecoder();
    QVERIFY(decoder->initialize(input.size));

    const int failing = 2; // the third access unit
    const int nextKeyFrame = huxH264TestStreamMaker::keyFrameInterval;
    for (int unit = 0; unit < input.accessUnits.size(); ++unit) {
        decoder->setInput(input.accessUnits.at(unit), unit * 40);
        if (unit == failing) {
            for (const QString &warning : qAsConst(backEnd.decodeErrorWarnings))
                QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
            QCOMPARE(decoder->update(), backEnd.decodeErrorCode);
            if (backEnd.inputDropsPicture)
                QCOMPARE(decoder->outputSize(), backEnd.sizeWithoutPicture);
            continue;
        }
        QCOMPARE(decoder->update(), 0);
        QCOMPARE(decoder->outputSize(), QSize(320, 240));
        if (unit > failing && unit < nextKeyFrame)
            continue; // predicted from a picture that is missing
        const double quality = visiblePsnr(currentPicture(*decoder), input.reference.at(unit));
        QVERIFY2(quality >= 40., qPrintable(describe(unit, quality)));
    }
}

// The key frame is handed to the runtime whole, and every access unit gives its picture.
void tst_decoderPluginDecoding::decodesFrameOverOneMebibyteWhole()
{
    const huxH264TestStream &input = stream("large");
    QVERIFY2(input.accessUnits.first().size() > 0x100000,
             qPrintable(QString::number(input.accessUnits.first().size())));
    const auto decoder = newDecoder();
    QVERIFY(decoder->initialize(input.size));
    for (int unit = 0; unit < input.accessUnits.size(); ++unit) {
        decoder->setInput(input.accessUnits.at(unit), unit * 40);
        QCOMPARE(decoder->update(), 0);
        const double quality = visiblePsnr(currentPicture(*decoder), input.reference.at(unit));
        QVERIFY2(quality >= 40., qPrintable(describe(unit, quality)));
    }
}

void tst_decoderPluginDecoding::reinitialisationsLeaveOneSession()
{
    QFETCH_GLOBAL(backEndRow, backEnd);
    const huxH264TestStream &input = stream("baseline");
    auto decoder = newDecoder();
    QVERIFY(decoder->initialize(input.size));
    const qint64 openedBefore = backEnd.counters().value(backEnd.openedPerInitialize);
    QLoggingCategory::setFilterRules("telvora.quicksync.debug=false\ntelvora.cuvid.debug=false");
    for (int i = 0; i < 100; ++i)
        QVERIFY(decoder->initialize(input.size));
    QLoggingCategory::setFilterRules(QString());
    decoder->setInput(input.accessUnits.first(), 0);
    QCOMPARE(decoder->update(), 0);
    QVERIFY(decoder->outputSize().isValid());

    counterValues live = backEnd.counters();
    if (!backEnd.openedPerInitialize.isEmpty())
        QCOMPARE(live.value(backEnd.openedPerInitialize) - openedBefore, qint64(100));
    for (auto it = backEnd.whileDecoding.cbegin(); it != backEnd.whileDecoding.cend(); ++it)
        QVERIFY2(live.value(it.key()) == it.value(),
                 qPrintable(QStringLiteral("%1: %2").arg(it.key()).arg(live.value(it.key()))));

    // the decoder's destructor releases them all
    decoder.reset();
    live = backEnd.counters();
    for (auto it = live.cbegin(); it != live.cend(); ++it) {
        if (it.key() != backEnd.openedPerInitialize)
            QVERIFY2(it.value() == 0,
                     qPrintable(QStringLiteral("%1: %2").arg(it.key()).arg(it.value())));
    }
}

void tst_decoderPluginDecoding::reportsMissingPicture()
{
    QFETCH_GLOBAL(backEndRow, backEnd);
    const auto expectNoPictureWarning = [&backEnd] {
        if (!backEnd.noPictureWarning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, qPrintable(backEnd.noPictureWarning));
    };
    const auto decoder = newDecoder();
    QCOMPARE(decoder->update(), 1); // not initialised
    QCOMPARE(decoder->frameSize(), QSize(-1, -1));
    QCOMPARE(decoder->outputSize(), backEnd.sizeWithoutPicture);
    unsigned char pixel[4] = {};
    expectNoPictureWarning();
    QVERIFY(!decoder->copyOutputBGRA(pixel));
    expectNoPictureWarning();
    QVERIFY(decoder->imageOutput().isNull());

    // nothing decoded yet
    QVERIFY(decoder->initialize(QSize(320, 240)));
    QVERIFY(decoder->isInitialized());
    QCOMPARE(decoder->outputSize(), backEnd.sizeWithoutPicture);
    expectNoPictureWarning();
    QVERIFY(!decoder->copyOutputBGRA(pixel));
}

QTEST_GUILESS_MAIN(tst_decoderPluginDecoding)
#include "tst_decoderPluginDecoding.moc"
