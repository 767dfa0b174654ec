#include "huxH264TestStream.h"
#include "huxMfxStandInCounters.h"
#include "huxMfxStandInSwitches.h"
#include "huxMfxTestPipeline.h"
#include "huxTestPictures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <functional>

using namespace testSupport;

using UnofferedCall = std::function<mfxStatus(mfxSession)>;
Q_DECLARE_METATYPE(UnofferedCall)

namespace {

HuxMfxStandInCounters counters()
{
    HuxMfxStandInCountersFunction function = huxMfxStandInCountersLookup();
    return function ? function() : HuxMfxStandInCounters {};
}

bool allUnlocked(const std::vector<mfxFrameSurface1> &surfaces)
{
    for (const mfxFrameSurface1 &surface : surfaces) {
        if (surface.Data.Locked)
            return false;
    }
    return true;
}

} // namespace

class tst_mfxStandIn : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void opensSessionThroughDispatcher_data();
    void opensSessionThroughDispatcher();
    void readsHeader_data();
    void readsHeader();
    void decodesLikeFfmpeg_data();
    void decodesLikeFfmpeg();
    void givesEachPictureAtOnce_data();
    void givesEachPictureAtOnce();
    void locksSurfacesUntilSynchronised();
    void convertsRowBandsAlike();
    void survivesInjectedFailures_data();
    void survivesInjectedFailures();
    void keptLockedSurfaces_data();
    void keptLockedSurfaces();
    void announcesSmallerSequenceHeader();
    void refusesLargerSequenceHeader();
    void countsLiveSessions();
    void answersUnofferedCallsUnsupported_data();
    void answersUnofferedCallsUnsupported();

private:
    bool makeStream(const QString &name, const QSize &size, int frames,
                    const QStringList &encoderOptions);

    QTemporaryDir m_dir;
    QMap<QString, huxH264TestStream> m_streams;
    // streams with ffmpeg's own decode as NV12, for the low-latency decoding
    QMap<QString, huxH264TestStream> m_nv12Streams;
};

bool tst_mfxStandIn::makeStream(const QString &name, const QSize &size, int frames,
                                const QStringList &encoderOptions)
{
    // BT.601 with accurate rounding and full chroma interpolation: the sharp
    // colour edges of the test pattern leave no room for ffmpeg's fast path
    const huxH264TestStreamMaker maker(m_dir.path(), huxH264TestStreamMaker::InterpolatedChroma,
                                       huxH264TestStreamMaker::Plain);
    return maker.make(name, size, frames, encoderOptions, &m_streams[name]);
}

void tst_mfxStandIn::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // two slices per picture, no reordering: what a low-latency server sends
    QVERIFY(makeStream("small", QSize(320, 240), 10,
                       { "-preset", "ultrafast", "-x264-params", "slices=2" }));
    QVERIFY(makeStream("reordered", QSize(320, 240), 10, { "-preset", "veryfast", "-bf", "2" }));
    QVERIFY(makeStream("fullhd", QSize(1920, 1080), 3, { "-preset", "ultrafast" }));
    QVERIFY(makeStream("smaller", QSize(176, 144), 2, { "-preset", "ultrafast" }));
    QVERIFY(makeStream("larger", QSize(640, 480), 1, { "-preset", "ultrafast" }));

    // The server's encoder: no B-frames, a slice per encoder thread. The
    // slices of a picture are decoded side by side; deblocking across their
    // edges (not in ultrafast) is done once they are all there.
    const huxH264TestStreamMaker nv12Maker(m_dir.path(), huxH264TestStreamMaker::Nv12,
                                           huxH264TestStreamMaker::Plain);
    const QStringList slicedThreads = {
        "-preset", "ultrafast", "-tune", "zerolatency", "-x264-params", "sliced-threads=1:threads=4"
    };
    QVERIFY(nv12Maker.make("sliced threads", QSize(640, 360), 12, slicedThreads,
                           &m_nv12Streams["sliced threads"]));
    QVERIFY(nv12Maker.make("deblocked slices", QSize(640, 360), 12,
                           { "-preset", "veryfast", "-bf", "0", "-x264-params", "slices=6" },
                           &m_nv12Streams["deblocked slices"]));
    QVERIFY(nv12Maker.make("720p, eight slices", QSize(1280, 720), 4,
                           { "-preset", "ultrafast", "-tune", "zerolatency", "-x264-params",
                             "sliced-threads=1:threads=8" },
                           &m_nv12Streams["720p, eight slices"]));
    QVERIFY(nv12Maker.make("one slice", QSize(320, 240), 6,
                           { "-preset", "ultrafast", "-tune", "zerolatency", "-threads", "1" },
                           &m_nv12Streams["one slice"]));
}

void tst_mfxStandIn::init()
{
    for (const char *name : huxMfxStandInSwitch::all)
        qunsetenv(name);
}

void tst_mfxStandIn::opensSessionThroughDispatcher_data()
{
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("minorVersion");
    QTest::addColumn<bool>("allowHardware");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("implementation");

    const int hardware = MFX_IMPL_HARDWARE | MFX_IMPL_VIA_VAAPI;
    QTest::newRow("software") << int(MFX_IMPL_SOFTWARE) << 0 << false << int(MFX_ERR_NONE)
                              << int(MFX_IMPL_SOFTWARE);
    QTest::newRow("automatic") << int(MFX_IMPL_AUTO_ANY) << 0 << false << int(MFX_ERR_NONE)
                               << int(MFX_IMPL_SOFTWARE);
    QTest::newRow("API 1.35") << int(MFX_IMPL_AUTO_ANY) << 35 << false << int(MFX_ERR_NONE)
                              << int(MFX_IMPL_SOFTWARE);
    QTest::newRow("hardware without a device")
        << int(MFX_IMPL_HARDWARE_ANY) << 0 << false << int(MFX_ERR_UNSUPPORTED) << 0;
    QTest::newRow("hardware allowed by the switch")
        << int(MFX_IMPL_HARDWARE_ANY) << 0 << true << int(MFX_ERR_NONE) << hardware;
    QTest::newRow("automatic with hardware allowed")
        << int(MFX_IMPL_AUTO_ANY) << 0 << true << int(MFX_ERR_NONE) << hardware;
    QTest::newRow("newer API than the runtime")
        << int(MFX_IMPL_SOFTWARE) << 36 << false << int(MFX_ERR_UNSUPPORTED) << 0;
    QTest::newRow("Direct3D interface") << int(MFX_IMPL_SOFTWARE | MFX_IMPL_VIA_D3D11) << 0 << false
                                        << int(MFX_ERR_UNSUPPORTED) << 0;
}

void tst_mfxStandIn::opensSessionThroughDispatcher()
{
    QFETCH(int, requested);
    QFETCH(int, minorVersion);
    QFETCH(bool, allowHardware);
    QFETCH(int, status);
    QFETCH(int, implementation);
    if (allowHardware)
        qputenv("HUX_MFX_STANDIN_ALLOW_HARDWARE", "1");

    MFXVideoSession session;
    mfxVersion version {};
    version.Major = 1;
    version.Minor = mfxU16(minorVersion);
    QCOMPARE(int(session.Init(mfxIMPL(requested), &version)), status);
    if (status != MFX_ERR_NONE)
        return;
    mfxIMPL used = 0;
    QCOMPARE(session.QueryIMPL(&used), MFX_ERR_NONE);
    QCOMPARE(int(used), implementation);
    mfxVersion runtimeVersion {};
    QCOMPARE(session.QueryVersion(&runtimeVersion), MFX_ERR_NONE);
    QCOMPARE(runtimeVersion.Major, mfxU16(1));
    QCOMPARE(runtimeVersion.Minor, mfxU16(35));
    QCOMPARE(session.Close(), MFX_ERR_NONE);
}

void tst_mfxStandIn::readsHeader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("completeFrame");
    QTest::addColumn<int>("status");
    QTest::addColumn<QSize>("surfaceSize");
    QTest::addColumn<QSize>("cropSize");
    QTest::addColumn<int>("leftInBitstream");

    const QByteArray keyFrame = m_streams["small"].accessUnits.at(0);
    QTest::newRow("key frame") << keyFrame << true << int(MFX_ERR_NONE) << QSize(320, 240)
                               << QSize(320, 240) << keyFrame.size();
    QTest::newRow("1080p is coded as 1088 lines")
        << m_streams["fullhd"].accessUnits.at(0) << true << int(MFX_ERR_NONE) << QSize(1920, 1088)
        << QSize(1920, 1080) << m_streams["fullhd"].accessUnits.at(0).size();
    QTest::newRow("picture without header is skipped")
        << m_streams["small"].accessUnits.at(1) << true << int(MFX_ERR_MORE_DATA) << QSize()
        << QSize() << 0;
    QTest::newRow("start of a header waits for more")
        << keyFrame.left(12) << false << int(MFX_ERR_MORE_DATA) << QSize() << QSize() << 12;
    QTest::newRow("empty") << QByteArray() << true << int(MFX_ERR_MORE_DATA) << QSize() << QSize()
                           << 0;
}

void tst_mfxStandIn::readsHeader()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, completeFrame);
    QFETCH(int, status);
    QFETCH(QSize, surfaceSize);
    QFETCH(QSize, cropSize);
    QFETCH(int, leftInBitstream);

    huxMfxTestPipeline pipeline;
    QCOMPARE(pipeline.openStatus(), MFX_ERR_NONE);
    pipeline.append(bytes, completeFrame);
    mfxVideoParam params {};
    params.mfx.CodecId = MFX_CODEC_AVC;
    QCOMPARE(int(pipeline.decoder().DecodeHeader(&pipeline.bitstream(), &params)), status);
    QCOMPARE(int(pipeline.bitstream().DataLength), leftInBitstream);
    if (status != MFX_ERR_NONE)
        return;
    const mfxFrameInfo &info = params.mfx.FrameInfo;
    QCOMPARE(info.FourCC, mfxU32(MFX_FOURCC_NV12));
    QCOMPARE(QSize(info.Width, info.Height), surfaceSize);
    QCOMPARE(QSize(info.CropW, info.CropH), cropSize);
    QCOMPARE(info.FrameRateExtN / info.FrameRateExtD, 25u);

    params.mfx.CodecId = MFX_CODEC_HEVC;
    QCOMPARE(pipeline.decoder().DecodeHeader(&pipeline.bitstream(), &params), MFX_ERR_UNSUPPORTED);
}

void tst_mfxStandIn::decodesLikeFfmpeg_data()
{
    QTest::addColumn<QString>("stream");
    QTest::addColumn<bool>("byteStream");

    QTest::newRow("320x240, a packet per picture, two slices each") << "small" << false;
    QTest::newRow("320x240 with B-frames, 4 KiB chunks, drained") << "reordered" << true;
    QTest::newRow("1920x1080, a packet per picture") << "fullhd" << false;
}

void tst_mfxStandIn::decodesLikeFfmpeg()
{
    QFETCH(QString, stream);
    QFETCH(bool, byteStream);
    const huxH264TestStream &input = m_streams[stream];

    huxMfxTestPipeline pipeline;
    QCOMPARE(pipeline.openStatus(), MFX_ERR_NONE);
    QList<QImage> pictures;
    bool ready = false;
    const auto decodeAvailable = [&]() {
        if (!ready) {
            const mfxStatus status = pipeline.setUp();
            if (status == MFX_ERR_MORE_DATA)
                return;
            QCOMPARE(status, MFX_ERR_NONE);
            ready = true;
        }
        for (;;) {
            const mfxStatus status = pipeline.decodePicture();
            if (status == MFX_ERR_MORE_DATA)
                return;
            QCOMPARE(status, MFX_ERR_NONE);
            pictures << pipeline.outputPicture();
            if (!byteStream)
                return;
        }
    };
    if (byteStream) {
        for (int offset = 0; offset < input.bytes.size(); offset += 4096) {
            pipeline.append(input.bytes.mid(offset, 4096), false);
            decodeAvailable();
        }
        // the bitstream ends: the last picture and those held for reordering come out
        pipeline.bitstream().DataFlag = MFX_BITSTREAM_EOS;
        decodeAvailable();
        while (pipeline.decodePicture(true) == MFX_ERR_NONE)
            pictures << pipeline.outputPicture();
    } else {
        for (const QByteArray &frame : input.accessUnits) {
            pipeline.append(frame);
            decodeAvailable();
        }
    }

    const mfxFrameInfo &decoded = pipeline.decodeParams().mfx.FrameInfo;
    QCOMPARE(decoded.Width % 16, 0);
    QCOMPARE(decoded.Height % 16, 0);
    QCOMPARE(QSize(decoded.CropW, decoded.CropH), input.size);
    QCOMPARE(pipeline.vppSurfaces().front().Info.Height, decoded.Height);
    QCOMPARE(pictures.size(), input.reference.size());
    for (int i = 0; i < pictures.size(); ++i) {
        const double quality = testSupport::psnr(pictures.at(i), input.reference.at(i));
        if (quality < 40.0)
            QFAIL(qPrintable(QStringLiteral("picture %1: %2 dB").arg(i).arg(quality)));
    }
    QVERIFY(allUnlocked(pipeline.decodeSurfaces()));
    QVERIFY(allUnlocked(pipeline.vppSurfaces()));
}

void tst_mfxStandIn::givesEachPictureAtOnce_data()
{
    QTest::addColumn<QString>("stream");
    QTest::addColumn<int>("slices");

    QTest::newRow("640x360, a slice per encoder thread") << "sliced threads" << 4;
    QTest::newRow("640x360, six slices, deblocked across them") << "deblocked slices" << 6;
    QTest::newRow("1280x720, eight slices") << "720p, eight slices" << 8;
    QTest::newRow("320x240, one slice") << "one slice" << 1;
}

void tst_mfxStandIn::givesEachPictureAtOnce()
{
    QFETCH(QString, stream);
    QFETCH(int, slices);
    const huxH264TestStream &input = m_nv12Streams[stream];
    QCOMPARE(huxH264TestStream::sliceCount(input.accessUnits.at(1)), slices);

    huxMfxTestPipeline pipeline;
    QCOMPARE(pipeline.openStatus(), MFX_ERR_NONE);
    const qsizetype frameBytes = qsizetype(input.size.width()) * input.size.height() * 3 / 2;
    for (int i = 0; i < input.frameCount(); ++i) {
        pipeline.append(input.accessUnits.at(i));
        if (i == 0)
            QCOMPARE(pipeline.setUp(), MFX_ERR_NONE);
        // one access unit in, its picture out: no picture is held back
        QCOMPARE(pipeline.decodeNv12Picture(), MFX_ERR_NONE);
        QCOMPARE(pipeline.bitstream().DataLength, 0u);
        QCOMPARE(pipeline.decodedSurface()->Data.FrameOrder, mfxU32(i));
        // the pixels of one thread's decode, as ffmpeg's
        const QByteArray expected(reinterpret_cast<const char *>(input.nv12Frame(i)), frameBytes);
        const QByteArray decoded = pipeline.decodedNv12();
        if (decoded != expected)
            QFAIL(qPrintable(QStringLiteral("picture %1 differs from ffmpeg's").arg(i)));
    }
    QVERIFY(allUnlocked(pipeline.decodeSurfaces()));
}

void tst_mfxStandIn::locksSurfacesUntilSynchronised()
{
    huxMfxTestPipeline pipeline;
    pipeline.append(m_streams["small"].accessUnits.at(0));
    QCOMPARE(pipeline.setUp(), MFX_ERR_NONE);
    mfxFrameSurface1 &work = pipeline.decodeSurfaces().at(0);
    mfxFrameSurface1 &rgb = pipeline.vppSurfaces().at(0);

    // a surface the runtime still holds is refused
    work.Data.Locked = 1;
    mfxFrameSurface1 *decoded = nullptr;
    mfxSyncPoint decodeDone = nullptr;
    QCOMPARE(
        pipeline.decoder().DecodeFrameAsync(&pipeline.bitstream(), &work, &decoded, &decodeDone),
        MFX_ERR_MORE_SURFACE);
    work.Data.Locked = 0;

    QCOMPARE(
        pipeline.decoder().DecodeFrameAsync(&pipeline.bitstream(), &work, &decoded, &decodeDone),
        MFX_ERR_NONE);
    QCOMPARE(decoded, &work);
    QVERIFY(decodeDone);
    QCOMPARE(work.Data.Locked, mfxU16(1));
    QCOMPARE(QSize(work.Info.CropW, work.Info.CropH), QSize(320, 240));
    // the picture is there only once its sync point is reached
    QCOMPARE(work.Data.Y[0], mfxU8(0));

    mfxSyncPoint converted = nullptr;
    // the pipeline's own processing is already initialised on this session
    QCOMPARE(MFXVideoVPP_RunFrameVPPAsync(pipeline.session(), decoded, &rgb, nullptr, &converted),
             MFX_ERR_NONE);
    QCOMPARE(work.Data.Locked, mfxU16(2));
    QCOMPARE(rgb.Data.Locked, mfxU16(1));
    QCOMPARE(counters().pendingTasks, int64_t(2));

    QCOMPARE(pipeline.session().SyncOperation(converted, 60000), MFX_ERR_NONE);
    QCOMPARE(work.Data.Locked, mfxU16(0));
    QCOMPARE(rgb.Data.Locked, mfxU16(0));
    QVERIFY(work.Data.Y[0] != 0);
    QCOMPARE(rgb.Data.A[0], mfxU8(255));
    // the decode finished with the conversion that depended on it
    QCOMPARE(pipeline.session().SyncOperation(decodeDone, 0), MFX_ERR_NONE);
    QCOMPARE(counters().pendingTasks, int64_t(0));
    QCOMPARE(counters().surfaceLocks, int64_t(0));
}

void tst_mfxStandIn::convertsRowBandsAlike()
{
    // A tall picture is converted to RGB4 in bands of rows side by side, a
    // short one on one thread. Each row depends on the rows around it only:
    // every row of the tall picture, converted whole, must equal the same row
    // of a short crop around it converted alone.
    constexpr int width = 1920, height = 1088, window = 96, margin = 8;
    MFXVideoSession session;
    mfxVersion version {};
    version.Major = 1;
    QCOMPARE(session.Init(MFX_IMPL_SOFTWARE, &version), MFX_ERR_NONE);
    MFXVideoVPP vpp(session);
    mfxVideoParam params {};
    params.IOPattern = MFX_IOPATTERN_IN_SYSTEM_MEMORY | MFX_IOPATTERN_OUT_SYSTEM_MEMORY;
    for (mfxFrameInfo *info : { &params.vpp.In, &params.vpp.Out }) {
        info->FourCC = info == &params.vpp.In ? mfxU32(MFX_FOURCC_NV12) : mfxU32(MFX_FOURCC_RGB4);
        info->ChromaFormat = MFX_CHROMAFORMAT_YUV420;
        info->Width = info->CropW = width;
        info->Height = info->CropH = height;
        info->FrameRateExtN = 30;
        info->FrameRateExtD = 1;
        info->PicStruct = MFX_PICSTRUCT_PROGRESSIVE;
    }
    QCOMPARE(vpp.Init(&params), MFX_ERR_NONE);

    QByteArray nv12(width * height * 3 / 2, Qt::Uninitialized);
    QRandomGenerator random(7);
    for (char &byte : nv12)
        byte = char(random.bounded(256));
    mfxFrameSurface1 input {};
    input.Info = params.vpp.In;
    input.Data.Y = reinterpret_cast<mfxU8 *>(nv12.data());
    input.Data.UV = input.Data.Y + width * height;
    input.Data.Pitch = width;
    QByteArray whole(width * height * 4, '\0'), part(width * height * 4, '\0');
    mfxFrameSurface1 output {};
    output.Info = params.vpp.Out;
    output.Data.Pitch = width * 4;
    const auto convert = [&](QByteArray *into, int firstRow, int rows) {
        input.Info.CropY = mfxU16(firstRow);
        input.Info.CropH = output.Info.CropH = mfxU16(rows);
        output.Data.B = reinterpret_cast<mfxU8 *>(into->data());
        mfxSyncPoint done = nullptr;
        return vpp.RunFrameVPPAsync(&input, &output, nullptr, &done) == MFX_ERR_NONE
            && session.SyncOperation(done, 60000) == MFX_ERR_NONE;
    };
    QVERIFY(convert(&whole, 0, height));
    // windows starting on even rows (whole chroma rows) covering every row
    // of the picture away from their own edges, or on the picture's edges
    for (int first = 0; first < height; first += window - 2 * margin) {
        const int top = qMin(first, height - window);
        QVERIFY(convert(&part, top, window));
        const int checkedFrom = top == 0 ? 0 : top + margin;
        const int checkedTo = top + window == height ? height : top + window - margin;
        for (int row = checkedFrom; row < checkedTo; ++row) {
            if (std::memcmp(whole.constData() + row * width * 4,
                            part.constData() + (row - top) * width * 4, width * 4)
                != 0)
                QFAIL(qPrintable(QStringLiteral("row %1 differs").arg(row)));
        }
    }
}

void tst_mfxStandIn::survivesInjectedFailures_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("busyPerPicture");
    QTest::addColumn<int>("moreSurfacePerPicture");
    QTest::addColumn<int>("failingPicture");
    QTest::addColumn<int>("failure");

    QTest::newRow("device busy twice per call")
        << QByteArray("HUX_MFX_STANDIN_DEVICE_BUSY") << QByteArray("2") << 4 << 0 << -1 << 0;
    QTest::newRow("one more surface per picture")
        << QByteArray("HUX_MFX_STANDIN_MORE_SURFACE") << QByteArray("1") << 0 << 1 << -1 << 0;
    QTest::newRow("third access unit fails")
        << QByteArray("HUX_MFX_STANDIN_DECODE_ERROR") << QByteArray("3") << 0 << 0 << 2
        << int(MFX_ERR_DEVICE_FAILED);
    QTest::newRow("second access unit fails as chosen")
        << QByteArray("HUX_MFX_STANDIN_DECODE_ERROR") << QByteArray("2:-16") << 0 << 0 << 1
        << int(MFX_ERR_UNDEFINED_BEHAVIOR);
}

void tst_mfxStandIn::survivesInjectedFailures()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, value);
    QFETCH(int, busyPerPicture);
    QFETCH(int, moreSurfacePerPicture);
    QFETCH(int, failingPicture);
    QFETCH(int, failure);
    qputenv(name.constData(), value);

    const huxH264TestStream &input = m_streams["small"];
    huxMfxTestPipeline pipeline;
    int pictures = 0;
    for (int i = 0; i < input.accessUnits.size(); ++i) {
        pipeline.append(input.accessUnits.at(i));
        if (i == 0)
            QCOMPARE(pipeline.setUp(), MFX_ERR_NONE);
        const mfxStatus status = pipeline.decodePicture();
        if (i == failingPicture) {
            QCOMPARE(int(status), failure);
            continue;
        }
        QCOMPARE(status, MFX_ERR_NONE);
        QVERIFY(testSupport::psnr(pipeline.outputPicture(), input.reference.at(i)) >= 40.0);
        ++pictures;
    }
    QCOMPARE(pipeline.busyAnswers(), busyPerPicture * pictures);
    QCOMPARE(pipeline.moreSurfaceAnswers(), moreSurfacePerPicture * pictures);
    QVERIFY(allUnlocked(pipeline.decodeSurfaces()));
}

void tst_mfxStandIn::keptLockedSurfaces_data()
{
    QTest::addColumn<int>("kept");
    QTest::addColumn<bool>("poolRunsOut");

    QTest::newRow("one reference picture") << 1 << false;
    QTest::newRow("more than the surfaces asked for") << 100 << true;
}

void tst_mfxStandIn::keptLockedSurfaces()
{
    QFETCH(int, kept);
    QFETCH(bool, poolRunsOut);
    qputenv("HUX_MFX_STANDIN_KEEP_LOCKED", QByteArray::number(kept));

    const huxH264TestStream &input = m_streams["small"];
    {
        huxMfxTestPipeline pipeline;
        pipeline.append(input.accessUnits.at(0));
        QCOMPARE(pipeline.setUp(), MFX_ERR_NONE);
        const int pool = int(pipeline.decodeSurfaces().size());
        QVERIFY(pool < input.accessUnits.size());
        for (int i = 0; i < input.accessUnits.size(); ++i) {
            if (i > 0)
                pipeline.append(input.accessUnits.at(i));
            const mfxStatus status = pipeline.decodePicture();
            if (poolRunsOut && i >= pool) {
                QCOMPARE(status, MFX_ERR_NOT_FOUND); // no unlocked surface left
                break;
            }
            QCOMPARE(status, MFX_ERR_NONE);
        }
        QVERIFY(counters().surfaceLocks > 0);
    }
    // closing the decoder gives every surface back
    QCOMPARE(counters().surfaceLocks, int64_t(0));
}

void tst_mfxStandIn::announcesSmallerSequenceHeader()
{
    const huxH264TestStream &first = m_streams["small"];
    const huxH264TestStream &second = m_streams["smaller"];
    huxMfxTestPipeline pipeline;
    pipeline.append(first.accessUnits.at(0));
    QCOMPARE(pipeline.setUp(), MFX_ERR_NONE);
    QCOMPARE(pipeline.decodePicture(), MFX_ERR_NONE);

    pipeline.append(second.accessUnits.at(0));
    const mfxU32 waiting = pipeline.bitstream().DataLength;
    QCOMPARE(pipeline.decodePicture(), MFX_WRN_VIDEO_PARAM_CHANGED);
    QVERIFY(!pipeline.output());
    QCOMPARE(pipeline.bitstream().DataLength, waiting); // nothing consumed yet

    QCOMPARE(pipeline.decodePicture(), MFX_ERR_NONE);
    const mfxFrameInfo &info = pipeline.decodedSurface()->Info;
    QCOMPARE(QSize(info.CropW, info.CropH), second.size);
    QCOMPARE(info.Width, mfxU16(320)); // the caller's surfaces keep their size
    // the processing set up for the first stream scales into its output rectangle
    const QImage picture = pipeline.outputPicture();
    QCOMPARE(picture.size(), first.size);
}

void tst_mfxStandIn::refusesLargerSequenceHeader()
{
    huxMfxTestPipeline pipeline;
    pipeline.append(m_streams["small"].accessUnits.at(0));
    QCOMPARE(pipeline.setUp(), MFX_ERR_NONE);
    QCOMPARE(pipeline.decodePicture(), MFX_ERR_NONE);

    pipeline.append(m_streams["larger"].accessUnits.at(0));
    const mfxU32 offset = pipeline.bitstream().DataOffset;
    const mfxU32 waiting = pipeline.bitstream().DataLength;
    QCOMPARE(pipeline.decodePicture(), MFX_ERR_INCOMPATIBLE_VIDEO_PARAM);
    QCOMPARE(pipeline.bitstream().DataOffset, offset);
    QCOMPARE(pipeline.bitstream().DataLength, waiting);

    // the new header is still there for a new set-up
    QCOMPARE(pipeline.decoder().Close(), MFX_ERR_NONE);
    mfxVideoParam params {};
    params.mfx.CodecId = MFX_CODEC_AVC;
    QCOMPARE(pipeline.decoder().DecodeHeader(&pipeline.bitstream(), &params), MFX_ERR_NONE);
    QCOMPARE(QSize(params.mfx.FrameInfo.CropW, params.mfx.FrameInfo.CropH), QSize(640, 480));
}

void tst_mfxStandIn::countsLiveSessions()
{
    const huxH264TestStream &input = m_streams["small"];
    const int64_t openedBefore = counters().sessionsOpened;

    // re-initialising the way a decoder does when a stream restarts
    std::unique_ptr<huxMfxTestPipeline> pipeline;
    for (int i = 0; i < 100; ++i) {
        pipeline.reset(); // the previous session is closed before the next opens
        pipeline = std::make_unique<huxMfxTestPipeline>();
        pipeline->append(input.accessUnits.at(0));
        QCOMPARE(pipeline->setUp(), MFX_ERR_NONE);
        QCOMPARE(pipeline->decodePicture(), MFX_ERR_NONE);
    }
    HuxMfxStandInCounters now = counters();
    QCOMPARE(now.liveSessions, int64_t(1));
    QCOMPARE(now.liveDecoders, int64_t(1));
    QCOMPARE(now.liveVpps, int64_t(1));
    QCOMPARE(now.sessionsOpened - openedBefore, int64_t(100));

    // sessions that are never closed stay counted
    mfxSession leaked[3] = {};
    mfxVersion version {};
    version.Major = 1;
    for (mfxSession &session : leaked)
        QCOMPARE(MFXInit(MFX_IMPL_SOFTWARE, &version, &session), MFX_ERR_NONE);
    QCOMPARE(counters().liveSessions, int64_t(4));
    for (mfxSession session : leaked)
        QCOMPARE(MFXClose(session), MFX_ERR_NONE);

    pipeline.reset();
    now = counters();
    QCOMPARE(now.liveSessions, int64_t(0));
    QCOMPARE(now.liveDecoders, int64_t(0));
    QCOMPARE(now.liveVpps, int64_t(0));
    QCOMPARE(now.surfaceLocks, int64_t(0));
}

void tst_mfxStandIn::answersUnofferedCallsUnsupported_data()
{
    QTest::addColumn<UnofferedCall>("call");

    QTest::newRow("encoder") << UnofferedCall([](mfxSession session) {
        mfxVideoParam params {};
        params.mfx.CodecId = MFX_CODEC_AVC;
        return MFXVideoENCODE_Init(session, &params);
    });
    QTest::newRow("decoder parameters") << UnofferedCall([](mfxSession session) {
        mfxVideoParam params {};
        return MFXVideoDECODE_GetVideoParam(session, &params);
    });
    QTest::newRow("frame allocator") << UnofferedCall([](mfxSession session) {
        mfxFrameAllocator allocator {};
        return MFXVideoCORE_SetFrameAllocator(session, &allocator);
    });
    QTest::newRow("platform") << UnofferedCall([](mfxSession session) {
        mfxPlatform platform {};
        return MFXVideoCORE_QueryPlatform(session, &platform);
    });
}

void tst_mfxStandIn::answersUnofferedCallsUnsupported()
{
    QFETCH(UnofferedCall, call);
    MFXVideoSession session;
    mfxVersion version {};
    version.Major = 1;
    version.Minor = 19;
    QCOMPARE(session.Init(MFX_IMPL_SOFTWARE, &version), MFX_ERR_NONE);
    QCOMPARE(call(session), MFX_ERR_UNSUPPORTED);
}

QTEST_GUILESS_MAIN(tst_mfxStandIn)
#include "tst_mfxStandIn.moc"
