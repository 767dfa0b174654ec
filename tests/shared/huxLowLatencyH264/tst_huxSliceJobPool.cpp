#include "huxH264TestStream.h"
#include "huxLowLatencyH264Decoder.h"
#include "huxSliceJobPool.h"

#include <QTemporaryDir>
#include <QTest>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

using namespace testSupport;

namespace {

// One job's record: which thread ran it, and in which place on that thread.
struct JobRecord
{
    std::atomic<int> runs { 0 };
    std::thread::id thread;
};

struct JobTable
{
    std::vector<JobRecord> jobs;
    std::mutex mutex;
    std::vector<std::pair<std::thread::id, int>> started; // thread, job; in start order
};

JobTable *table = nullptr;

int recordJob(AVCodecContext *, void *argument)
{
    const int index = *static_cast<int *>(argument);
    JobRecord &record = table->jobs[size_t(index)];
    ++record.runs;
    std::lock_guard<std::mutex> locker(table->mutex);
    record.thread = std::this_thread::get_id();
    table->started.emplace_back(std::this_thread::get_id(), index);
    return 100 + index;
}

// An Annex B access unit: a parameter set, then slices of the given sizes.
QByteArray accessUnit(const QVector<int> &sliceSizes)
{
    QByteArray unit = QByteArray::fromHex("0000000167") + QByteArray(8, '\x11');
    for (int i = 0; i < sliceSizes.size(); ++i) {
        unit += QByteArray::fromHex("000001");
        unit += char(i == 0 ? 0x65 : 0x41); // an IDR slice, then coded slices
        unit += QByteArray(sliceSizes[i] - 1, '\x22');
    }
    return unit;
}

// The first job the calling thread ran, and every job's runs and result.
struct Outcome
{
    int callerFirst = -1;
    QVector<int> runs;
    QVector<int> results;
    int threads = 0;
};

Outcome runOnPool(huxSliceJobPool &pool, int count)
{
    JobTable jobs;
    jobs.jobs = std::vector<JobRecord>(size_t(count));
    table = &jobs;
    std::vector<int> arguments(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        arguments[size_t(i)] = i;
    std::vector<int> results(static_cast<size_t>(count), -1);
    pool.execute(nullptr, recordJob, arguments.data(), results.data(), count, int(sizeof(int)));
    table = nullptr;

    Outcome outcome;
    std::vector<std::thread::id> threads;
    for (const auto &[thread, job] : jobs.started) {
        if (thread == std::this_thread::get_id() && outcome.callerFirst < 0)
            outcome.callerFirst = job;
        if (std::find(threads.begin(), threads.end(), thread) == threads.end())
            threads.push_back(thread);
    }
    outcome.threads = int(threads.size());
    for (int i = 0; i < count; ++i) {
        outcome.runs.append(jobs.jobs[size_t(i)].runs);
        outcome.results.append(results[size_t(i)]);
    }
    return outcome;
}

} // namespace

class tst_huxSliceJobPool : public QObject
{
    Q_OBJECT

private slots:
    void runsEveryJobOnceLargestFirst_data();
    void runsEveryJobOnceLargestFirst();
    void decodesAsOneThread();
};

void tst_huxSliceJobPool::runsEveryJobOnceLargestFirst_data()
{
    QTest::addColumn<int>("helpers");
    QTest::addColumn<QVector<int>>("sliceSizes");
    QTest::addColumn<int>("jobs");
    QTest::addColumn<int>("callerFirst");

    // one slice holding most of the picture, as a test pattern's moving part
    const QVector<int> skewed { 40, 30, 20, 400, 50, 10 };
    QTest::newRow("largest slice on the caller") << 5 << skewed << 6 << 3;
    QTest::newRow("more jobs than threads") << 2 << skewed << 6 << 3;
    QTest::newRow("no helper") << 0 << skewed << 6 << 3;
    QTest::newRow("equal slices keep stream order") << 5 << QVector<int> { 9, 9, 9, 9 } << 4 << 0;
    // a call whose job count is not the access unit's slice count: stream order
    QTest::newRow("job count differs") << 5 << skewed << 4 << 0;
    QTest::newRow("single job") << 5 << QVector<int> { 30 } << 1 << 0;
}

void tst_huxSliceJobPool::runsEveryJobOnceLargestFirst()
{
    QFETCH(int, helpers);
    QFETCH(QVector<int>, sliceSizes);
    QFETCH(int, jobs);
    QFETCH(int, callerFirst);

    huxSliceJobPool pool(helpers);
    QCOMPARE(pool.helpers(), helpers);
    const QByteArray unit = accessUnit(sliceSizes);
    // twice: the helpers take the second call's jobs as they took the first's
    for (int call = 0; call < 2; ++call) {
        pool.weighAccessUnit(reinterpret_cast<const uint8_t *>(unit.constData()), unit.size());
        const Outcome outcome = runOnPool(pool, jobs);
        QCOMPARE(outcome.callerFirst, callerFirst);
        for (int i = 0; i < jobs; ++i) {
            QCOMPARE(outcome.runs.at(i), 1);
            QCOMPARE(outcome.results.at(i), 100 + i);
        }
        QVERIFY(outcome.threads <= helpers + 1);
    }
}

// The slices of a picture decoded on the pool, in the pool's order, give the
// pixels libavcodec gives on one thread.
void tst_huxSliceJobPool::decodesAsOneThread()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const huxH264TestStreamMaker maker(folder.path(), huxH264TestStreamMaker::NoReference,
                                       huxH264TestStreamMaker::Plain);
    huxH264TestStream stream;
    // four slices a picture, most of the change in one band of rows
    QVERIFY(maker.make("slices", QSize(640, 368), 8,
                       { "-preset", "ultrafast", "-tune", "zerolatency", "-x264-params",
                         "sliced-threads=1:threads=4:repeat-headers=1" },
                       &stream, "testsrc2=size=640x368:rate=25"));
    QCOMPARE(huxH264TestStream::sliceCount(stream.accessUnits.at(1)), 4);

    AVCodecContext *pooled =
        huxLowLatencyH264Decoder::open(huxLowLatencyH264Decoder::DecodingOrder);
    const AVCodec *h264 = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext *single = avcodec_alloc_context3(h264);
    QVERIFY(pooled && single);
    single->thread_count = 1;
    single->flags |= AV_CODEC_FLAG_LOW_DELAY;
    single->apply_cropping = 0;
    QCOMPARE(avcodec_open2(single, h264, nullptr), 0);
    AVPacket *packet = av_packet_alloc();
    AVFrame *ours = av_frame_alloc();
    AVFrame *theirs = av_frame_alloc();
    QVERIFY(packet && ours && theirs);

    int compared = 0;
    for (const QByteArray &unit : stream.accessUnits) {
        QCOMPARE(av_new_packet(packet, unit.size()), 0);
        std::copy(unit.begin(), unit.end(), packet->data);
        QCOMPARE(huxLowLatencyH264Decoder::send(pooled, packet), 0);
        QCOMPARE(avcodec_send_packet(single, packet), 0);
        av_packet_unref(packet);
        // each picture out with its own access unit
        QCOMPARE(avcodec_receive_frame(pooled, ours), 0);
        QCOMPARE(avcodec_receive_frame(single, theirs), 0);
        for (int plane = 0; plane < 3; ++plane) {
            const int rows = plane ? (ours->height + 1) / 2 : ours->height;
            const int bytes = plane ? (ours->width + 1) / 2 : ours->width;
            for (int row = 0; row < rows; ++row)
                QVERIFY2(memcmp(ours->data[plane] + row * ours->linesize[plane],
                                theirs->data[plane] + row * theirs->linesize[plane], size_t(bytes))
                             == 0,
                         qPrintable(QStringLiteral("picture %1 plane %2 row %3")
                                        .arg(compared)
                                        .arg(plane)
                                        .arg(row)));
        }
        av_frame_unref(ours);
        av_frame_unref(theirs);
        ++compared;
    }
    QCOMPARE(compared, stream.frameCount());

    av_frame_free(&ours);
    av_frame_free(&theirs);
    av_packet_free(&packet);
    avcodec_free_context(&single);
    huxLowLatencyH264Decoder::close(&pooled);
    QVERIFY(!pooled);
}

QTEST_GUILESS_MAIN(tst_huxSliceJobPool)
#include "tst_huxSliceJobPool.moc"
