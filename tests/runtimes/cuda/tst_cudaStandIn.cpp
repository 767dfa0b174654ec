#include "huxCudaApi.h"
#include "huxCudaStandInCounters.h"
#include "huxCudaStandInSwitches.h"
#include "huxCuvidTestSession.h"
#include "huxH264TestStream.h"

#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <numeric>
#include <thread>

using namespace testSupport;

namespace {

constexpr CUresult Success = CUDA_SUCCESS;
constexpr int InvalidValue = 1;
constexpr int NoDevice = 100;
constexpr int InvalidDevice = 101;
constexpr int InvalidContext = 201;
constexpr int ContextIsDestroyed = 709;
constexpr int LaunchFailed = 719;
constexpr int UnknownError = 999;

// PSNR of the visible part of a pitched NV12 frame against packed NV12
double psnr(const huxCuvidTestSession::Frame &frame, const uchar *reference, QSize size,
            int codedHeight)
{
    const auto *decoded = reinterpret_cast<const uchar *>(frame.nv12.constData());
    const uchar *decodedChroma = decoded + static_cast<qsizetype>(frame.pitch) * codedHeight;
    const uchar *referenceChroma = reference + size.width() * size.height();
    double squares = 0;
    qint64 samples = 0;
    auto addRows = [&](const uchar *rows, int pitch, const uchar *packed, int height) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const double error = rows[y * pitch + x] - packed[y * size.width() + x];
                squares += error * error;
            }
        }
        samples += static_cast<qint64>(height) * size.width();
    };
    addRows(decoded, frame.pitch, reference, size.height());
    addRows(decodedChroma, frame.pitch, referenceChroma, size.height() / 2);
    const double meanSquare = squares / samples;
    return meanSquare == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / meanSquare);
}

bool nothingAlive(const HuxCudaStandInCounters &counters)
{
    return counters.contexts == 0 && counters.contextStackDepth == 0 && counters.allocations == 0
        && counters.allocatedBytes == 0 && counters.contextLocks == 0 && counters.decoders == 0
        && counters.parsers == 0 && counters.mappedFrames == 0 && counters.orderingDecoders == 0;
}

} // namespace

class tst_cudaStandIn : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void decodesLikeFfmpeg_data();
    void decodesLikeFfmpeg();
    void givesEachPictureAtOnce_data();
    void givesEachPictureAtOnce();
    void showsPicturesAcrossSequenceChanges();
    void injectedSessionFailures_data();
    void injectedSessionFailures();
    void decodeErrorOnPictureN();
    void frameStepFailures_data();
    void frameStepFailures();
    void mappedFramesNeedUnmapping();
    void contextStacksPerThread();
    void reinitialisationsLeaveOneContext();
    void deviceMemoryRangeChecks_data();
    void deviceMemoryRangeChecks();
    void pitchedCopyRangeChecks();
    void deviceQueries();
    void errorNamesAndStrings_data();
    void errorNamesAndStrings();
    void exportsOnlyV2Names_data();
    void exportsOnlyV2Names();

private:
    bool makeStream(const QString &name, QSize size, int frames);
    const huxH264TestStream &stream(const QString &name) const
    {
        return *m_streams.constFind(name);
    }
    static void feed(huxCuvidTestSession &session, const huxH264TestStream &stream, int pieceSize,
                     unsigned long flags, int expectedDelay);

    QTemporaryDir m_dir;
    QHash<QString, huxH264TestStream> m_streams;
};

bool tst_cudaStandIn::makeStream(const QString &name, QSize size, int frames)
{
    const huxH264TestStreamMaker maker(m_dir.path(), huxH264TestStreamMaker::Nv12,
                                       huxH264TestStreamMaker::Plain);
    return maker.make(name, size, frames, { "-preset", "ultrafast", "-bf", "0", "-g", "4" },
                      &m_streams[name]);
}

void tst_cudaStandIn::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(makeStream("small", QSize(320, 240), 10), "ffmpeg could not make the 320x240 stream");
    QVERIFY2(makeStream("hd", QSize(1920, 1080), 3), "ffmpeg could not make the 1920x1080 stream");

    // The server's encoder: no B-frames, a slice per encoder thread. The
    // slices of a picture are decoded side by side; deblocking across their
    // edges (not in ultrafast) is done once they are all there.
    const huxH264TestStreamMaker maker(m_dir.path(), huxH264TestStreamMaker::Nv12,
                                       huxH264TestStreamMaker::Plain);
    QVERIFY(maker.make("sliced threads", QSize(640, 360), 12,
                       { "-preset", "ultrafast", "-tune", "zerolatency", "-x264-params",
                         "sliced-threads=1:threads=4" },
                       &m_streams["sliced threads"]));
    QVERIFY(maker.make("deblocked slices", QSize(640, 360), 12,
                       { "-preset", "veryfast", "-bf", "0", "-x264-params", "slices=6" },
                       &m_streams["deblocked slices"]));
    QVERIFY(maker.make("reordered", QSize(320, 240), 10, { "-preset", "veryfast", "-bf", "2" },
                       &m_streams["reordered"]));
    QVERIFY(maker.make("1080p, eight slices", QSize(1920, 1080), 3,
                       { "-preset", "ultrafast", "-tune", "zerolatency", "-x264-params",
                         "sliced-threads=1:threads=8" },
                       &m_streams["1080p, eight slices"]));
}

void tst_cudaStandIn::init()
{
    for (const char *name : huxCudaStandInSwitch::all)
        qunsetenv(name);
}

void tst_cudaStandIn::cleanup()
{
    init();
    const bool clean = nothingAlive(huxCudaStandInCounters());
    // a failed test must not leave its contexts current for the next one
    while (cuCtxPopCurrent_v2(nullptr) == Success) { }
    QVERIFY2(clean, "a test left stand-in objects alive");
}

// Gives the session the stream in pieces (0: one access unit per call) and
// checks that each call delivered all pictures but the last expectedDelay.
void tst_cudaStandIn::feed(huxCuvidTestSession &session, const huxH264TestStream &stream,
                           int pieceSize, unsigned long flags, int expectedDelay)
{
    int offset = 0;
    for (int unit = 0; offset < stream.bytes.size(); ++unit) {
        const int size = pieceSize > 0 ? qMin(pieceSize, int(stream.bytes.size()) - offset)
                                       : stream.accessUnitSizes.at(unit);
        QCOMPARE(session.update(stream.bytes.constData() + offset, size, flags), Success);
        offset += size;
        if (expectedDelay >= 0)
            QCOMPARE(session.frames.size(), qMax(0, unit + 1 - expectedDelay));
    }
}

void tst_cudaStandIn::decodesLikeFfmpeg_data()
{
    QTest::addColumn<QString>("streamName");
    QTest::addColumn<int>("pieceSize");
    QTest::addColumn<unsigned long>("flags");
    QTest::addColumn<int>("expectedDelay");

    const unsigned long timestamp = CUVID_PKT_TIMESTAMP;
    QTest::newRow("320x240, access units") << "small" << 0 << timestamp << 1;
    QTest::newRow("320x240, access units ending pictures")
        << "small" << 0 << (timestamp | CUVID_PKT_ENDOFPICTURE) << 0;
    QTest::newRow("320x240, 1000-byte pieces") << "small" << 1000 << timestamp << -1;
    QTest::newRow("320x240, whole stream") << "small" << int(1 << 30) << timestamp << -1;
    QTest::newRow("1920x1080 (coded 1088), access units") << "hd" << 0 << timestamp << 1;
}

void tst_cudaStandIn::decodesLikeFfmpeg()
{
    QFETCH(QString, streamName);
    QFETCH(int, pieceSize);
    QFETCH(unsigned long, flags);
    QFETCH(int, expectedDelay);
    const huxH264TestStream &input = stream(streamName);
    {
        huxCuvidTestSession session(input.size);
        QVERIFY2(session.initialize(), qPrintable(session.failedStep));
        feed(session, input, pieceSize, flags, expectedDelay);
        QCOMPARE(session.endStream(), Success);
        QCOMPARE(session.failedStep, QString());

        QCOMPARE(session.sequences.size(), 1);
        const CUVIDEOFORMAT &format = session.sequences.first();
        QCOMPARE(format.codec, cudaVideoCodec_H264);
        QCOMPARE(format.chroma_format, cudaVideoChromaFormat_420);
        QCOMPARE(int(format.progressive_sequence), 1);
        QCOMPARE(format.frame_rate.numerator, 25u);
        QCOMPARE(format.frame_rate.denominator, 1u);
        QCOMPARE(QSize(format.coded_width, format.coded_height), session.alignedSize);
        QCOMPARE(QRect(QPoint(format.display_area.left, format.display_area.top),
                       QPoint(format.display_area.right - 1, format.display_area.bottom - 1)),
                 QRect(QPoint(0, 0), input.size));

        QCOMPARE(session.frames.size(), input.frameCount());
        for (int i = 0; i < session.frames.size(); ++i) {
            const huxCuvidTestSession::Frame &frame = session.frames.at(i);
            QCOMPARE(frame.pictureIndex, i % 16);
            QVERIFY(frame.pitch > unsigned(session.alignedSize.width()));
            const double quality =
                psnr(frame, input.nv12Frame(i), input.size, session.alignedSize.height());
            QVERIFY2(quality >= 40.0,
                     qPrintable(QStringLiteral("frame %1: %2 dB").arg(i).arg(quality)));
        }
        QCOMPARE(huxCudaStandInCounters().mappedFrames, 0);
    }
    QVERIFY(nothingAlive(huxCudaStandInCounters()));
}

void tst_cudaStandIn::givesEachPictureAtOnce_data()
{
    QTest::addColumn<QString>("streamName");
    QTest::addColumn<int>("slices");

    QTest::newRow("640x360, a slice per encoder thread") << "sliced threads" << 4;
    QTest::newRow("640x360, six slices, deblocked across them") << "deblocked slices" << 6;
    QTest::newRow("1920x1080 (coded 1088), eight slices") << "1080p, eight slices" << 8;
    QTest::newRow("320x240, one slice") << "small" << 1;
}

void tst_cudaStandIn::givesEachPictureAtOnce()
{
    QFETCH(QString, streamName);
    QFETCH(int, slices);
    const huxH264TestStream &input = stream(streamName);
    QCOMPARE(huxH264TestStream::sliceCount(input.accessUnits.at(1)), slices);

    huxCuvidTestSession session(input.size);
    QVERIFY2(session.initialize(), qPrintable(session.failedStep));
    int offset = 0;
    for (int i = 0; i < input.frameCount(); ++i) {
        QCOMPARE(session.update(input.bytes.constData() + offset, input.accessUnitSizes.at(i),
                                CUVID_PKT_TIMESTAMP | CUVID_PKT_ENDOFPICTURE),
                 Success);
        offset += input.accessUnitSizes.at(i);
        // one access unit in, its picture decoded and shown: none is held back
        QCOMPARE(session.frames.size(), i + 1);
        QCOMPARE(session.shownPictures.size(), i + 1);
        QCOMPARE(session.shownPictures.last(), session.frames.last().pictureIndex);

        // the pixels of one thread's decode, as ffmpeg's
        const QByteArray expected(reinterpret_cast<const char *>(input.nv12Frame(i)),
                                  qsizetype(input.size.width()) * input.size.height() * 3 / 2);
        if (session.frames.last().packedNv12(input.size, session.alignedSize.height()) != expected)
            QFAIL(qPrintable(QStringLiteral("picture %1 differs from ffmpeg's").arg(i)));
    }
    QCOMPARE(session.failedStep, QString());
}

void tst_cudaStandIn::showsPicturesAcrossSequenceChanges()
{
    // B-frames (shown in another order than decoded), none (shown as decoded
    // without a second decoder for the order), B-frames again: each starts
    // with its sequence header and a key frame
    const QVector<const huxH264TestStream *> parts = { &stream("reordered"), &stream("small"),
                                                       &stream("reordered") };
    huxCuvidTestSession session(QSize(320, 240));
    // the stand-in decoder gives a B-frame stream's pictures out later than
    // their decode callbacks: nothing is mapped here
    session.copyFrames = false;
    QVERIFY2(session.initialize(), qPrintable(session.failedStep));
    long long decoded = 0;
    QVector<long long> firstOfPart;
    for (const huxH264TestStream *part : parts) {
        firstOfPart.append(decoded);
        const bool inDecodingOrder = part == &stream("small");
        for (const QByteArray &unit : part->accessUnits) {
            const int shownBefore = session.shownTimestamps.size();
            QCOMPARE(session.update(unit.constData(), unit.size(),
                                    CUVID_PKT_TIMESTAMP | CUVID_PKT_ENDOFPICTURE, decoded),
                     Success);
            if (inDecodingOrder)
                QCOMPARE(session.shownTimestamps.last(), decoded);
            else
                QVERIFY(session.shownTimestamps.size() - shownBefore <= 1);
            // the second decoder that finds the display order runs for the B-frames only
            QCOMPARE(huxCudaStandInCounters().orderingDecoders, inDecodingOrder ? 0 : 1);
            ++decoded;
        }
    }
    QCOMPARE(session.endStream(), Success);
    QCOMPARE(session.failedStep, QString());
    firstOfPart.append(decoded);

    // every picture shown once, each part's before the next part's
    const QVector<long long> &shown = session.shownTimestamps;
    QCOMPARE(shown.size(), int(decoded));
    for (int part = 0; part < parts.size(); ++part) {
        QVector<long long> partShown = shown.mid(
            int(firstOfPart.at(part)), int(firstOfPart.at(part + 1) - firstOfPart.at(part)));
        const bool reordered = !std::is_sorted(partShown.begin(), partShown.end());
        QCOMPARE(reordered, parts.at(part) == &stream("reordered"));
        std::sort(partShown.begin(), partShown.end());
        QVector<long long> partDecoded(partShown.size());
        std::iota(partDecoded.begin(), partDecoded.end(), firstOfPart.at(part));
        QCOMPARE(partShown, partDecoded);
    }
}

void tst_cudaStandIn::injectedSessionFailures_data()
{
    QTest::addColumn<QByteArray>("switchName");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("failingStep");
    QTest::addColumn<int>("expected");

    QTest::newRow("no device") << QByteArray("DEVICE_COUNT") << QByteArray("0") << "cuInit"
                               << NoDevice;
    QTest::newRow("init refused") << QByteArray("FAIL_INIT")
                                  << QByteArray("CUDA_ERROR_NOT_PERMITTED") << "cuInit" << 800;
    QTest::newRow("context") << QByteArray("FAIL_CONTEXT") << QByteArray("2") << "cuCtxCreate" << 2;
    QTest::newRow("context lock") << QByteArray("FAIL_CTXLOCK") << QByteArray("999")
                                  << "cuvidCtxLockCreate" << UnknownError;
    QTest::newRow("decoder") << QByteArray("FAIL_DECODER") << QByteArray("CUDA_ERROR_NOT_SUPPORTED")
                             << "cuvidCreateDecoder" << 801;
    QTest::newRow("parser") << QByteArray("FAIL_PARSER") << QByteArray("2")
                            << "cuvidCreateVideoParser" << 2;
    QTest::newRow("push") << QByteArray("FAIL_PUSH") << QByteArray("201") << "cuCtxPushCurrent"
                          << InvalidContext;
    QTest::newRow("parse rejected")
        << QByteArray("FAIL_PARSE") << QByteArray("1") << "cuvidParseVideoData" << InvalidValue;
}

void tst_cudaStandIn::injectedSessionFailures()
{
    QFETCH(QByteArray, switchName);
    QFETCH(QByteArray, value);
    QFETCH(QString, failingStep);
    QFETCH(int, expected);

    const huxH264TestStream &input = stream("small");
    qputenv("HUX_CUDA_STANDIN_" + switchName, value);
    {
        huxCuvidTestSession session(input.size);
        if (session.initialize()) {
            session.update(input.bytes.constData(), input.accessUnitSizes.first());
            // the context is popped again whatever the parse gave
            QCOMPARE(huxCudaStandInCounters().contextStackDepth, 1);
        }
        QCOMPARE(session.failedStep, failingStep);
        QCOMPARE(int(session.failure), expected);
        QVERIFY(session.frames.isEmpty());
    }
    QVERIFY(nothingAlive(huxCudaStandInCounters()));
}

void tst_cudaStandIn::decodeErrorOnPictureN()
{
    const huxH264TestStream &input = stream("small");
    qputenv("HUX_CUDA_STANDIN_FAIL_DECODE", "CUDA_ERROR_LAUNCH_FAILED");
    qputenv("HUX_CUDA_STANDIN_FAIL_DECODE_AT", "3");
    huxCuvidTestSession session(input.size);
    QVERIFY(session.initialize());
    int offset = 0;
    QVector<int> results;
    for (int size : input.accessUnitSizes) {
        results.append(session.update(input.bytes.constData() + offset, size,
                                      CUVID_PKT_TIMESTAMP | CUVID_PKT_ENDOFPICTURE));
        offset += size;
    }
    // the decode callback's 0 makes the parse of the third picture fail
    QVector<int> expected(input.accessUnitSizes.size(), Success);
    expected[2] = UnknownError;
    QCOMPARE(results, expected);
    QCOMPARE(session.failedStep, QString("cuvidDecodePicture"));
    QCOMPARE(int(session.failure), LaunchFailed);
    QCOMPARE(session.frames.size(), input.frameCount() - 1);
    for (int i = 0; i < 2; ++i)
        QVERIFY(psnr(session.frames.at(i), input.nv12Frame(i), input.size, 240) >= 40.0);
}

void tst_cudaStandIn::frameStepFailures_data()
{
    QTest::addColumn<QByteArray>("switchName");
    QTest::addColumn<QString>("failingStep");
    QTest::addColumn<int>("mappedAfterwards");

    QTest::newRow("map") << QByteArray("FAIL_MAP") << "cuvidMapVideoFrame64" << 0;
    QTest::newRow("copy, still unmapped") << QByteArray("FAIL_COPY") << "cuMemcpyDtoH" << 0;
    QTest::newRow("unmap") << QByteArray("FAIL_UNMAP") << "cuvidUnmapVideoFrame64" << 1;
}

void tst_cudaStandIn::frameStepFailures()
{
    QFETCH(QByteArray, switchName);
    QFETCH(QString, failingStep);
    QFETCH(int, mappedAfterwards);

    const huxH264TestStream &input = stream("small");
    qputenv("HUX_CUDA_STANDIN_" + switchName, "CUDA_ERROR_LAUNCH_FAILED");
    {
        huxCuvidTestSession session(input.size);
        QVERIFY(session.initialize());
        QCOMPARE(int(session.update(input.bytes.constData(), input.accessUnitSizes.first(),
                                    CUVID_PKT_ENDOFPICTURE)),
                 UnknownError);
        QCOMPARE(session.failedStep, failingStep);
        QCOMPARE(int(session.failure), LaunchFailed);
        QCOMPARE(huxCudaStandInCounters().mappedFrames, mappedAfterwards);
    }
    // destroying the decoder releases what stayed mapped
    QVERIFY(nothingAlive(huxCudaStandInCounters()));
}

void tst_cudaStandIn::mappedFramesNeedUnmapping()
{
    const huxH264TestStream &input = stream("small");
    huxCuvidTestSession session(input.size);
    session.copyFrames = false;
    QVERIFY(session.initialize());
    int offset = 0;
    for (int unit = 0; unit < 3; ++unit) {
        QCOMPARE(session.update(input.bytes.constData() + offset, input.accessUnitSizes.at(unit),
                                CUVID_PKT_ENDOFPICTURE),
                 Success);
        offset += input.accessUnitSizes.at(unit);
    }

    QCOMPARE(cuCtxPushCurrent_v2(session.context), Success);
    CUVIDPROCPARAMS processing;
    memset(&processing, 0, sizeof processing);
    processing.progressive_frame = 1;
    unsigned long long frames[3] = {};
    unsigned int pitch = 0;
    auto map = [&](int index, unsigned long long *pointer) {
        return int(cuvidMapVideoFrame64(session.decoder, index, pointer, &pitch, &processing));
    };
    QCOMPARE(map(0, &frames[0]), 0);
    QCOMPARE(map(1, &frames[1]), 0);
    // two output surfaces: a third frame waits for an unmap
    QCOMPARE(map(2, &frames[2]), InvalidValue);
    QCOMPARE(huxCudaStandInCounters().mappedFrames, 2);
    QCOMPARE(cuvidUnmapVideoFrame64(session.decoder, frames[0]), Success);
    QCOMPARE(int(cuvidUnmapVideoFrame64(session.decoder, frames[0])), InvalidValue);
    QCOMPARE(map(2, &frames[2]), 0);

    // an unmapped frame's memory is gone
    QByteArray bytes(16, 0);
    QCOMPARE(int(cuMemcpyDtoH_v2(bytes.data(), frames[0], bytes.size())), InvalidValue);
    huxCuvidTestSession::Frame third { 2, pitch, QByteArray((240 + 120) * pitch, 0) };
    QCOMPARE(cuMemcpyDtoH_v2(third.nv12.data(), frames[2], third.nv12.size()), Success);
    QVERIFY(psnr(third, input.nv12Frame(2), input.size, 240) >= 40.0);
    // one byte more than the frame is refused
    QCOMPARE(int(cuMemcpyDtoH_v2(third.nv12.data(), frames[2] + 1, third.nv12.size())),
             InvalidValue);

    // picture indices that hold no picture or do not exist
    unsigned long long unused = 0;
    QCOMPARE(cuvidUnmapVideoFrame64(session.decoder, frames[1]), Success);
    QCOMPARE(map(5, &unused), InvalidValue);
    QCOMPARE(map(16, &unused), InvalidValue);
    QCOMPARE(cuvidUnmapVideoFrame64(session.decoder, frames[2]), Success);
    QCOMPARE(cuCtxPopCurrent_v2(nullptr), Success);
}

void tst_cudaStandIn::contextStacksPerThread()
{
    QCOMPARE(cuInit(0), Success);
    CUcontext first = nullptr, second = nullptr, popped = nullptr;
    CUdevice device = -1;
    QCOMPARE(cuCtxCreate_v2(&first, 0, 0), Success);
    QCOMPARE(cuCtxCreate_v2(&second, 0, 0), Success);
    QCOMPARE(huxCudaStandInCounters().contextStackDepth, 2);
    QCOMPARE(cuCtxPopCurrent_v2(&popped), Success);
    QCOMPARE(popped, second);
    QCOMPARE(cuCtxPushCurrent_v2(second), Success);
    QCOMPARE(int(cuCtxPushCurrent_v2(nullptr)), InvalidValue);

    // another thread starts with an empty stack, shares the contexts and
    // sees one destroyed meanwhile as destroyed
    QSemaphore pushed, destroyed;
    QVector<int> seen;
    std::thread other([&] {
        CUdevice otherDevice = -1;
        seen << cuCtxGetDevice(&otherDevice) << cuCtxPopCurrent_v2(nullptr)
             << cuCtxPushCurrent_v2(first) << cuCtxGetDevice(&otherDevice);
        pushed.release();
        destroyed.acquire();
        CUdeviceptr memory = 0;
        seen << cuCtxGetDevice(&otherDevice) << cuMemAlloc_v2(&memory, 16)
             << cuCtxPopCurrent_v2(nullptr) << huxCudaStandInCounters().contextStackDepth;
    });
    pushed.acquire();
    QCOMPARE(cuCtxDestroy_v2(first), Success);
    destroyed.release();
    other.join();
    QCOMPARE(seen,
             QVector<int>({ InvalidContext, InvalidContext, Success, Success, ContextIsDestroyed,
                            ContextIsDestroyed, Success, 0 }));

    // here the first context, destroyed, lies under the second; destroying
    // the second pops it and leaves the stale first one on top
    QCOMPARE(int(cuCtxPushCurrent_v2(first)), InvalidContext);
    QCOMPARE(int(cuCtxDestroy_v2(first)), InvalidContext);
    QCOMPARE(cuCtxGetDevice(&device), Success);
    QCOMPARE(cuCtxDestroy_v2(second), Success);
    QCOMPARE(huxCudaStandInCounters().contextStackDepth, 1);
    QCOMPARE(int(cuCtxGetDevice(&device)), ContextIsDestroyed);
    QCOMPARE(huxCudaStandInCounters().contexts, 0);
    QCOMPARE(cuCtxPopCurrent_v2(nullptr), Success);
    QCOMPARE(int(cuCtxPopCurrent_v2(nullptr)), InvalidContext);
}

void tst_cudaStandIn::reinitialisationsLeaveOneContext()
{
    const huxH264TestStream &input = stream("small");
    std::unique_ptr<huxCuvidTestSession> session;
    for (int i = 0; i < 100; ++i) {
        session.reset(); // releases the previous parser, decoder, lock and context
        session = std::make_unique<huxCuvidTestSession>(input.size);
        QVERIFY(session->initialize());
    }
    QCOMPARE(session->update(input.bytes.constData(), input.accessUnitSizes.first(),
                             CUVID_PKT_ENDOFPICTURE),
             Success);
    const HuxCudaStandInCounters counters = huxCudaStandInCounters();
    QCOMPARE(counters.contexts, 1);
    QCOMPARE(counters.contextStackDepth, 1);
    QCOMPARE(counters.contextLocks, 1);
    QCOMPARE(counters.decoders, 1);
    QCOMPARE(counters.parsers, 1);
    QCOMPARE(counters.allocations, 0);
    QCOMPARE(session->frames.size(), 1);
}

void tst_cudaStandIn::deviceMemoryRangeChecks_data()
{
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<int>("expected");

    QTest::newRow("whole allocation") << qint64(0) << quint64(1000) << 0;
    QTest::newRow("last byte") << qint64(999) << quint64(1) << 0;
    QTest::newRow("nothing") << qint64(5000) << quint64(0) << 0;
    QTest::newRow("one byte past the end") << qint64(1000) << quint64(1) << InvalidValue;
    QTest::newRow("overrun by one") << qint64(1) << quint64(1000) << InvalidValue;
    QTest::newRow("before the start") << qint64(-1) << quint64(1) << InvalidValue;
    QTest::newRow("size wrapping around") << qint64(8) << ~quint64(0) << InvalidValue;
}

void tst_cudaStandIn::deviceMemoryRangeChecks()
{
    QFETCH(qint64, offset);
    QFETCH(quint64, bytes);
    QFETCH(int, expected);

    QCOMPARE(cuInit(0), Success);
    CUdeviceptr memory = 0;
    QCOMPARE(int(cuMemAlloc_v2(&memory, 1000)), InvalidContext); // no current context
    CUcontext context = nullptr;
    QCOMPARE(cuCtxCreate_v2(&context, 0, 0), Success);
    QCOMPARE(cuMemAlloc_v2(&memory, 1000), Success);
    QCOMPARE(huxCudaStandInCounters().allocatedBytes, 1000ull);

    const bool fits = expected == 0 && bytes <= 1000;
    QByteArray host(fits ? int(bytes) : 1, 'x');
    const CUdeviceptr start = memory + offset;
    QCOMPARE(int(cuMemcpyHtoD_v2(start, host.constData(), bytes)), expected);
    QCOMPARE(int(cuMemcpyDtoH_v2(host.data(), start, bytes)), expected);
    if (fits && bytes > 0) {
        QByteArray back(host.size(), 0);
        QCOMPARE(cuMemcpyDtoH_v2(back.data(), start, bytes), Success);
        QCOMPARE(back, QByteArray(host.size(), 'x'));
    }

    QCOMPARE(cuMemFree_v2(memory), Success);
    QCOMPARE(int(cuMemFree_v2(memory)), InvalidValue);
    if (bytes > 0)
        QCOMPARE(int(cuMemcpyDtoH_v2(host.data(), memory, 1)), InvalidValue);
    QCOMPARE(cuCtxDestroy_v2(context), Success);
}

void tst_cudaStandIn::pitchedCopyRangeChecks()
{
    QCOMPARE(cuInit(0), Success);
    CUcontext context = nullptr;
    QCOMPARE(cuCtxCreate_v2(&context, 0, 0), Success);
    CUdeviceptr memory = 0;
    QCOMPARE(cuMemAlloc_v2(&memory, 512 * 10), Success); // ten rows of pitch 512
    QByteArray host(320 * 11, 'p');

    CUDA_MEMCPY2D copy;
    memset(&copy, 0, sizeof copy);
    copy.srcMemoryType = CU_MEMORYTYPE_HOST;
    copy.srcHost = host.constData();
    copy.srcPitch = 320;
    copy.dstMemoryType = CU_MEMORYTYPE_DEVICE;
    copy.dstDevice = memory;
    copy.dstPitch = 512;
    copy.WidthInBytes = 320;
    copy.Height = 10;
    QCOMPARE(cuMemcpy2D_v2(&copy), Success);
    copy.Height = 11;
    QCOMPARE(int(cuMemcpy2D_v2(&copy)), InvalidValue);
    copy.Height = 10;
    copy.dstXInBytes = 200; // the last row would end 8 bytes past the allocation
    QCOMPARE(int(cuMemcpy2D_v2(&copy)), InvalidValue);
    copy.dstXInBytes = 192;
    QCOMPARE(cuMemcpy2D_v2(&copy), Success);
    copy.dstPitch = 300; // narrower than a row
    QCOMPARE(int(cuMemcpy2D_v2(&copy)), InvalidValue);

    // back to the host with the pitch dropped
    QByteArray rows(320 * 10, 0);
    CUDA_MEMCPY2D back;
    memset(&back, 0, sizeof back);
    back.srcMemoryType = CU_MEMORYTYPE_DEVICE;
    back.srcDevice = memory;
    back.srcPitch = 512;
    back.dstMemoryType = CU_MEMORYTYPE_HOST;
    back.dstHost = rows.data();
    back.dstPitch = 320;
    back.WidthInBytes = 320;
    back.Height = 10;
    QCOMPARE(cuMemcpy2D_v2(&back), Success);
    QCOMPARE(rows, QByteArray(320 * 10, 'p'));
    QCOMPARE(cuCtxDestroy_v2(context), Success); // frees the allocation
}

void tst_cudaStandIn::deviceQueries()
{
    qputenv("HUX_CUDA_STANDIN_DEVICE_COUNT", "4");
    QCOMPARE(cuInit(0), Success);
    int count = 0;
    QCOMPARE(cuDeviceGetCount(&count), Success);
    QCOMPARE(count, 4);
    CUdevice device = -1;
    QCOMPARE(int(cuDeviceGet(&device, 4)), InvalidDevice);
    QSet<QByteArray> names;
    for (int ordinal = 0; ordinal < count; ++ordinal) {
        QCOMPARE(cuDeviceGet(&device, ordinal), Success);
        char name[256];
        QCOMPARE(cuDeviceGetName(name, sizeof name, device), Success);
        names.insert(name);
        int multiprocessors = 0, clock = 0, major = 0, minor = 0, majorAgain = 0, minorAgain = -1;
        QCOMPARE(cuDeviceGetAttribute(&multiprocessors, CU_DEVICE_ATTRIBUTE_MULTIPROCESSOR_COUNT,
                                      device),
                 Success);
        QCOMPARE(cuDeviceGetAttribute(&clock, CU_DEVICE_ATTRIBUTE_CLOCK_RATE, device), Success);
        QCOMPARE(cuDeviceGetAttribute(&major, CU_DEVICE_ATTRIBUTE_COMPUTE_CAPABILITY_MAJOR, device),
                 Success);
        QCOMPARE(cuDeviceGetAttribute(&minor, CU_DEVICE_ATTRIBUTE_COMPUTE_CAPABILITY_MINOR, device),
                 Success);
        QCOMPARE(cuDeviceComputeCapability(&majorAgain, &minorAgain, device), Success);
        QVERIFY(multiprocessors > 0 && clock > 0 && major >= 5);
        QCOMPARE(qMakePair(majorAgain, minorAgain), qMakePair(major, minor));
    }
    QCOMPARE(names.size(), count);
    int value = 0;
    QCOMPARE(int(cuDeviceGetAttribute(&value, CU_DEVICE_ATTRIBUTE_PCI_BUS_ID, 0)), InvalidValue);
    char shortName[5];
    QCOMPARE(cuDeviceGetName(shortName, sizeof shortName, 0), Success);
    QCOMPARE(QByteArray(shortName), QByteArray("Hux "));
}

void tst_cudaStandIn::errorNamesAndStrings_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("description");

    QTest::newRow("0") << 0 << QByteArray("CUDA_SUCCESS") << QByteArray("no error");
    QTest::newRow("1") << 1 << QByteArray("CUDA_ERROR_INVALID_VALUE")
                       << QByteArray("invalid argument");
    QTest::newRow("2") << 2 << QByteArray("CUDA_ERROR_OUT_OF_MEMORY")
                       << QByteArray("out of memory");
    QTest::newRow("3") << 3 << QByteArray("CUDA_ERROR_NOT_INITIALIZED")
                       << QByteArray("initialization error");
    QTest::newRow("100") << 100 << QByteArray("CUDA_ERROR_NO_DEVICE")
                         << QByteArray("no CUDA-capable device is detected");
    QTest::newRow("201") << 201 << QByteArray("CUDA_ERROR_INVALID_CONTEXT")
                         << QByteArray("invalid device context");
    QTest::newRow("709") << 709 << QByteArray("CUDA_ERROR_CONTEXT_IS_DESTROYED")
                         << QByteArray("context is destroyed");
    QTest::newRow("999") << 999 << QByteArray("CUDA_ERROR_UNKNOWN") << QByteArray("unknown error");
    QTest::newRow("unknown code") << 1000 << QByteArray() << QByteArray();
}

void tst_cudaStandIn::errorNamesAndStrings()
{
    QFETCH(int, code);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, description);

    const CUresult known = name.isNull() ? static_cast<CUresult>(InvalidValue) : Success;
    const char *text = "untouched";
    QCOMPARE(cuGetErrorName(static_cast<CUresult>(code), &text), known);
    QCOMPARE(QByteArray(text), name);
    text = "untouched";
    QCOMPARE(cuGetErrorString(static_cast<CUresult>(code), &text), known);
    QCOMPARE(QByteArray(text), description);
    QCOMPARE(int(cuGetErrorName(static_cast<CUresult>(code), nullptr)), InvalidValue);
}

void tst_cudaStandIn::exportsOnlyV2Names_data()
{
    QTest::addColumn<QByteArray>("name");
    for (const char *name :
         { "cuCtxCreate", "cuCtxDestroy", "cuCtxPushCurrent", "cuCtxPopCurrent", "cuMemAlloc",
           "cuMemFree", "cuMemcpyHtoD", "cuMemcpyDtoH", "cuMemcpy2D" })
        QTest::newRow(name) << QByteArray(name);
}

void tst_cudaStandIn::exportsOnlyV2Names()
{
    QFETCH(QByteArray, name);
    void *driver = dlopen("libcuda.so.1", RTLD_NOW | RTLD_NOLOAD);
    QVERIFY(driver);
    QVERIFY(dlsym(driver, name + "_v2"));
    // the plain name is the driver's old entry point (32-bit device pointers
    // and sizes, old context rules): nothing here may offer it with the
    // "_v2" signature
    QVERIFY(!dlsym(driver, name.constData()));
    dlclose(driver);
}

QTEST_GUILESS_MAIN(tst_cudaStandIn)
#include "tst_cudaStandIn.moc"
