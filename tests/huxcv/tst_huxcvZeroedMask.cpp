#include "huxcvTestArt.h"
#include "huxcvZeroedMask_p.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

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
    void releasedMasksKeepOnlyTheirRows_data();
    void releasedMasksKeepOnlyTheirRows();
    void releasedMasksKeepNoAddressSpaceUnderALimit();
    void failedReservationLogsItsReason();
    void writeThroughReleasedMaskFaults();

private:
    static bool allZero(const std::vector<cv::Mat> &masks);
};

namespace {

// A field of /proc/self/status in bytes ("VmRSS", "VmSize"), 0 when missing.
std::size_t statusBytes(const char *field)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QRegularExpression line(QString("^%1:\\s*(\\d+) kB$").arg(field),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toULongLong() * 1024 : 0;
}

// Limits the address space of the process to what it has reserved now plus
// `more` bytes, for its lifetime.
class AddressSpaceLimit
{
public:
    explicit AddressSpaceLimit(std::size_t more)
    {
        m_set = getrlimit(RLIMIT_AS, &m_original) == 0;
        struct rlimit limited = m_original;
        limited.rlim_cur = rlim_t(statusBytes("VmSize") + more);
        m_set = m_set && statusBytes("VmSize") > 0 && setrlimit(RLIMIT_AS, &limited) == 0;
    }
    ~AddressSpaceLimit()
    {
        if (m_set)
            setrlimit(RLIMIT_AS, &m_original);
    }
    bool isSet() const { return m_set; }

private:
    struct rlimit m_original
    {
    };
    bool m_set = false;
};

constexpr bool Sanitized =
#if defined(__SANITIZE_ADDRESS__)
    true;
#else
    false;
#endif

// `count` masks of `size`, each written on the single row i * rows / count.
std::vector<WrittenRows> spreadRows(const cv::Size &size, int count)
{
    std::vector<WrittenRows> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back({ i * size.height / count, i * size.height / count });
    return rows;
}

} // namespace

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

void tst_huxcvZeroedMask::releasedMasksKeepOnlyTheirRows_data()
{
    QTest::addColumn<int>("use");
    QTest::newRow("callers write whole masks") << 0;
    QTest::newRow("callers read whole masks") << 1;
    QTest::newRow("rows beyond what released masks keep") << 2;
}

// 40 masks of a row each (or, beyond what is kept, 80 of every row at
// 1920 x 1080) per image size, used as callers use them, then released:
// the process holds little more memory than before, only the pages of
// the rows written by their maker, up to MostKeptIdleBytes, whatever
// callers did with the rest of the masks and for all sizes together.
void tst_huxcvZeroedMask::releasedMasksKeepOnlyTheirRows()
{
    QFETCH(int, use);
    const std::size_t before = statusBytes("VmRSS");
    QVERIFY(before > 0);
    const std::vector<cv::Size> sizes = use == 2
        ? std::vector<cv::Size> { cv::Size(1920, 1080) }
        : std::vector<cv::Size> { cv::Size(1920, 1080), cv::Size(1280, 720), cv::Size(640, 480),
                                  cv::Size(1024, 768),  cv::Size(800, 600),  cv::Size(1600, 900) };
    std::size_t readSum = 0;
    std::size_t maskBytes = 0;
    for (const cv::Size &size : sizes) {
        std::vector<cv::Mat> masks;
        const std::vector<WrittenRows> rows = use == 2
            ? std::vector<WrittenRows>(80, WrittenRows { 0, size.height - 1 })
            : spreadRows(size, 40);
        QVERIFY(huxcv::detail::makeZeroedMasks(size, rows, masks));
        maskBytes += masks.size() * std::size_t(size.area());
        for (std::size_t i = 0; i < masks.size(); ++i) {
            cv::Mat &mask = masks[i];
            if (use == 1) {
                readSum += std::size_t(cv::countNonZero(mask));
            } else {
                // as a caller's dilation in place, which writes every byte
                mask.setTo(1);
            }
        }
    }
    QCOMPARE(readSum, std::size_t(0));
    const std::size_t after = statusBytes("VmRSS");
    // the rows of 40 masks of one row take a few pages; whole rows beyond
    // the budget are given back
    // (AddressSanitizer's checks of the callers' writes read its shadow
    // of the masks, an eighth of their size, which stays)
    const std::size_t allowed = (use == 2 ? huxcv::detail::MostKeptIdleBytes : 0) + (16u << 20)
        + (Sanitized ? maskBytes / 8 : 0);
    QVERIFY2(after <= before + allowed,
             qPrintable(QString("%1 MB more in memory after the masks' release")
                            .arg(double(after - std::min(after, before)) / (1 << 20))));
}

// Under an address-space limit, released masks keep none of it reserved:
// after 300 masks of 1920 x 1080 (1.2 GB reserved) an allocation of 900 MB
// succeeds within 1.5 GB.
void tst_huxcvZeroedMask::releasedMasksKeepNoAddressSpaceUnderALimit()
{
    if (Sanitized)
        QSKIP("AddressSanitizer reserves its shadow memory: no address-space limit applies");
    const cv::Size size(1920, 1080);
    const AddressSpaceLimit limit(std::size_t(1536) << 20);
    QVERIFY(limit.isSet());
    {
        std::vector<cv::Mat> masks;
        QVERIFY(huxcv::detail::makeZeroedMasks(size, spreadRows(size, 300), masks));
        for (cv::Mat &mask : masks)
            mask.row(0).setTo(1);
    }
    void *large = std::malloc(std::size_t(900) << 20);
    const bool allocated = large != nullptr;
    std::free(large);
    QVERIFY2(allocated, "900 MB cannot be allocated after the masks' release");
}

// When the address space for the masks cannot be reserved, the warning
// gives the system's reason.
void tst_huxcvZeroedMask::failedReservationLogsItsReason()
{
    if (Sanitized)
        QSKIP("AddressSanitizer reserves its shadow memory: no address-space limit applies");
    // a size no other test uses, whose masks no released block can take
    const cv::Size size(1919, 1081);
    std::vector<cv::Mat> masks;
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QRegularExpression::escape(std::strerror(ENOMEM))));
    const AddressSpaceLimit limit(std::size_t(64) << 20);
    QVERIFY(limit.isSet());
    QVERIFY(!huxcv::detail::makeZeroedMasks(size, spreadRows(size, 300), masks));
    QVERIFY(masks.empty());
}

// A write through a mask kept past its release must not reach the masks of
// a later call unnoticed: with AddressSanitizer, which cannot see into the
// blocks, it faults. Run in a child process, which the fault ends.
void tst_huxcvZeroedMask::writeThroughReleasedMaskFaults()
{
    if (!Sanitized)
        QSKIP("only builds with AddressSanitizer make released masks fault");
    const cv::Size size(640, 480);
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // the fault's report is expected: keep it out of the test's output
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0)
            dup2(null, STDERR_FILENO);
        uchar *stale = nullptr;
        {
            std::vector<cv::Mat> stripes;
            if (!huxcv::detail::makeZeroedMasks(
                    size, std::vector<WrittenRows>(40, WrittenRows { 0, size.height - 1 }),
                    stripes))
                _exit(2);
            stale = stripes[5].data;
        }
        std::vector<cv::Mat> later;
        if (!huxcv::detail::makeZeroedMasks(size, spreadRows(size, 10), later))
            _exit(2);
        std::memset(stale, 7, std::size_t(size.area()));
        for (const cv::Mat &mask : later) {
            if (cv::countNonZero(mask) != 0)
                _exit(3); // reached a later mask unnoticed
        }
        _exit(0); // not noticed at all
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY2(!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 3),
             qPrintable(QString("the write went unnoticed (exit %1)").arg(WEXITSTATUS(status))));
    QVERIFY(!WIFEXITED(status) || WEXITSTATUS(status) != 2);
}

QTEST_APPLESS_MAIN(tst_huxcvZeroedMask)
#include "tst_huxcvZeroedMask.moc"
