#include "huxcvTestArt.h"
#include "huxcvZeroedMask_p.h"

#include <QTest>

using huxcv::detail::WrittenRows;

class tst_huxcvZeroedMask : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data();
    void init();
    void cleanup();
    void masksStartEmptyWhateverCallersWrote_data();
    void masksStartEmptyWhateverCallersWrote();
    void keptMaskKeepsItsBlock();

private:
    static bool allZero(const std::vector<cv::Mat> &masks);
};

// Every test runs with blocks cleaned by the pages the kernel reports in
// memory and as when pages may be swapped out.
void tst_huxcvZeroedMask::initTestCase_data()
{
    QTest::addColumn<bool>("asIfSwapping");
    QTest::newRow("pages in memory as reported") << false;
    QTest::newRow("as if pages were swapped out") << true;
}

void tst_huxcvZeroedMask::init()
{
    QFETCH_GLOBAL(bool, asIfSwapping);
    huxcv::detail::setCleanAsIfSwapping(asIfSwapping);
}

void tst_huxcvZeroedMask::cleanup()
{
    huxcv::detail::setCleanAsIfSwapping(false);
}

bool tst_huxcvZeroedMask::allZero(const std::vector<cv::Mat> &masks)
{
    for (const cv::Mat &mask : masks) {
        if (cv::countNonZero(mask) != 0)
            return false;
    }
    return true;
}

void tst_huxcvZeroedMask::masksStartEmptyWhateverCallersWrote_data()
{
    QTest::addColumn<cv::Size>("size");
    QTest::newRow("one page and a byte") << cv::Size(4097, 1);
    QTest::newRow("odd width") << cv::Size(161, 119);
    QTest::newRow("640 x 480") << cv::Size(640, 480);
}

// Rounds of masks of varying number and rows, into which the caller writes
// their rows, whole masks, single bytes and the first and last rows before
// releasing them: every mask of the next round is all 0, of the image's
// size, continuous, and shares no byte with another.
void tst_huxcvZeroedMask::masksStartEmptyWhateverCallersWrote()
{
    QFETCH(cv::Size, size);
    cv::RNG rng(9);
    for (int round = 0; round < 6; ++round) {
        const int count = round % 2 == 0 ? 40 : 7;
        std::vector<WrittenRows> rows;
        for (int i = 0; i < count; ++i) {
            const int first = rng.uniform(0, size.height);
            rows.push_back({ first, rng.uniform(first, size.height) });
        }
        std::vector<cv::Mat> masks;
        QVERIFY(huxcv::detail::makeZeroedMasks(size, rows, masks));
        QCOMPARE(int(masks.size()), count);
        QVERIFY(allZero(masks));
        for (int i = 0; i < count; ++i) {
            const cv::Mat &mask = masks[std::size_t(i)];
            QCOMPARE(mask.size(), size);
            QCOMPARE(mask.type(), CV_8UC1);
            QVERIFY(mask.isContinuous() && !mask.isSubmatrix());
            for (int j = 0; j < i; ++j) {
                const cv::Mat &other = masks[std::size_t(j)];
                QVERIFY(mask.dataend <= other.datastart || other.dataend <= mask.datastart);
            }
        }
        for (int i = 0; i < count; ++i) {
            cv::Mat &mask = masks[std::size_t(i)];
            const WrittenRows &written = rows[std::size_t(i)];
            mask.rowRange(written.first, written.last + 1).setTo(1);
            switch (i % 4) {
            case 0:
                mask.setTo(255);
                break;
            case 1:
                mask.at<uchar>(rng.uniform(0, size.height), rng.uniform(0, size.width)) = 7;
                break;
            case 2:
                mask.row(0).setTo(3);
                mask.row(size.height - 1).setTo(4);
                break;
            default:
                break;
            }
        }
        // the others are still whole
        QCOMPARE(cv::countNonZero(masks[1].rowRange(rows[1].first, rows[1].last + 1)),
                 (rows[1].last - rows[1].first + 1) * size.width);
    }
}

// A mask that a caller keeps holds its block: the masks made meanwhile lie
// elsewhere and start empty, and the kept mask keeps what was written.
void tst_huxcvZeroedMask::keptMaskKeepsItsBlock()
{
    const cv::Size size(320, 240);
    std::vector<cv::Mat> masks;
    QVERIFY(huxcv::detail::makeZeroedMasks(size, { { 3, 9 }, { 100, 101 } }, masks));
    cv::Mat kept = masks[1];
    kept.setTo(6);
    masks.clear();
    for (int round = 0; round < 3; ++round) {
        std::vector<cv::Mat> others;
        QVERIFY(huxcv::detail::makeZeroedMasks(size, { { 100, 101 }, { 0, 239 } }, others));
        QVERIFY(allZero(others));
        for (cv::Mat &other : others)
            other.setTo(1);
        QCOMPARE(cv::countNonZero(kept == 6), size.area());
    }
    // created again with another size, it takes ordinary storage
    cv::Mat again = kept;
    again.create(5, 5, CV_8UC1);
    again.setTo(2);
    QCOMPARE(cv::countNonZero(kept == 6), size.area());
}

QTEST_APPLESS_MAIN(tst_huxcvZeroedMask)
#include "tst_huxcvZeroedMask.moc"
