// Disc import throughput. A DICOM tree with its DICOMDIR, made at start with
// DCMTK's tools, is imported by the copy worker and copied with `cp -r` to the
// same volume, alternately, in the same iterations. An import is complete only
// once its files are on the disk, so cp's copy is flushed as well (`sync -f` on
// it): the ratio is the import's throughput over that of `cp -r` and
// `sync -f`. The ratio to cp alone, whose copy may still sit in the page
// cache, is reported beside it.
//
// Two layouts: 500 images of about 390 kB (a CT-like series), and 4000 images
// of about 13 kB, as a real disc holds thousands of small files. Each is read
// warm (the tree in the page cache, as it is after the first round) and cold:
// before every import and every cp the source's pages are dropped
// (posix_fadvise POSIX_FADV_DONTNEED on each of its files, whose pages are
// clean: the tree is flushed once it is made), so both read from the disk as
// an import reads a disc it has not seen. A drop that leaves pages behind (a
// file system that keeps its files in memory) stops the benchmark with an
// error rather than measuring a warm read.

#include "huxBenchRatioReporter.h"
#include "huxCDRomCopyWorker.h"
#include "huxDiscFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char *RatioCounter = "throughput_ratio_to_cp_and_sync";
constexpr const char *UnsyncedRatioCounter = "ratio_to_cp_without_sync";

// image count -> image side in pixels (24 bits a pixel)
const std::map<int, int> Layouts = { { 500, 360 }, { 4000, 64 } };

QTemporaryDir *workFolder = nullptr;

// A tree made once per layout.
struct discTree
{
    QString folder;
    qint64 bytes = 0;
};
std::map<int, discTree> trees;

const discTree *treeOf(int images)
{
    const auto made = trees.find(images);
    if (made != trees.end())
        return &made->second;
    discTree tree;
    tree.folder = workFolder->filePath(QStringLiteral("disc%1").arg(images));
    std::fprintf(stderr, "making a DICOM tree of %d images in %s ...\n", images,
                 qPrintable(tree.folder));
    if (!huxDiscFixture::makeDicomTree(tree.folder, images, Layouts.at(images)))
        return nullptr;
    // clean pages only: the cold rounds drop them
    if (QProcess::execute(QStringLiteral("sync"), { QStringLiteral("-f"), tree.folder }) != 0)
        return nullptr;
    QProcess du;
    du.start(QStringLiteral("du"), { QStringLiteral("-sb"), tree.folder });
    du.waitForFinished();
    tree.bytes = du.readAll().split('\t').value(0).toLongLong();
    std::fprintf(stderr, "tree: %.1f MB\n", tree.bytes / 1e6);
    return &(trees[images] = tree);
}

// Drops the page-cache pages of every file under folder; false when a file
// keeps some of them.
bool dropCachedPages(const QString &folder)
{
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    const long pageSize = sysconf(_SC_PAGESIZE);
    while (files.hasNext()) {
        const QByteArray path = QFile::encodeName(files.next());
        const int fd = open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            return false;
        bool dropped = posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
        const off_t size = lseek(fd, 0, SEEK_END);
        if (dropped && size > 0) {
            // check with mincore that no page stayed
            void *map = mmap(nullptr, size_t(size), PROT_READ, MAP_SHARED, fd, 0);
            if (map == MAP_FAILED) {
                dropped = false;
            } else {
                std::vector<unsigned char> resident(size_t((size + pageSize - 1) / pageSize));
                dropped = mincore(map, size_t(size), resident.data()) == 0
                    && std::none_of(resident.begin(), resident.end(),
                                    [](unsigned char page) { return page & 1; });
                munmap(map, size_t(size));
            }
        }
        close(fd);
        if (!dropped)
            return false;
    }
    return true;
}

double seconds(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double>(end - start).count();
}

double importOnce(const QString &discFolder, const QString &imports)
{
    huxCDRomCopyWorker worker;
    const auto start = Clock::now();
    worker.initialize(discFolder + QStringLiteral("/DICOMDIR"), imports);
    bool copied = false;
    QObject::connect(&worker, &huxCDRomCopyWorker::success, [&copied] { copied = true; });
    worker.copy();
    const auto end = Clock::now();
    return copied ? seconds(start, end) : -1;
}

// the time of `cp -r`, and of `cp -r` followed by `sync -f` on the copy; -1 on failure
std::pair<double, double> cpOnce(const QString &discFolder, const QString &target)
{
    const auto start = Clock::now();
    const int copied =
        QProcess::execute(QStringLiteral("cp"), { QStringLiteral("-r"), discFolder, target });
    const auto copiedAt = Clock::now();
    const int synced = QProcess::execute(QStringLiteral("sync"), { QStringLiteral("-f"), target });
    const auto end = Clock::now();
    if (copied != 0 || synced != 0)
        return { -1, -1 };
    return { seconds(start, copiedAt), seconds(start, end) };
}

void BM_DiscImport(benchmark::State &state)
{
    const int images = int(state.range(0));
    const bool cold = state.range(1) != 0;
    const discTree *tree = treeOf(images);
    if (!tree) {
        state.SkipWithError("the DICOM tree could not be made");
        return;
    }
    const QString &discFolder = tree->folder;
    const QString imports = workFolder->filePath(QStringLiteral("imports"));
    const QString copies = workFolder->filePath(QStringLiteral("copies"));
    double importSeconds = 0;
    double cpSeconds = 0;
    double cpSyncSeconds = 0;
    int round = 0;
    for (auto _ : state) {
        QDir().mkpath(imports);
        QDir().mkpath(copies);
        // alternate the order, so neither always finds the other's pages dirty
        double ours = 0;
        std::pair<double, double> theirs;
        bool dropped = true;
        const auto drop = [&] {
            if (cold)
                dropped = dropCachedPages(discFolder) && dropped;
        };
        if (round++ % 2 == 0) {
            drop();
            ours = importOnce(discFolder, imports);
            drop();
            theirs = cpOnce(discFolder, copies + QStringLiteral("/tree"));
        } else {
            drop();
            theirs = cpOnce(discFolder, copies + QStringLiteral("/tree"));
            drop();
            ours = importOnce(discFolder, imports);
        }
        if (!dropped) {
            state.SkipWithError("the source's pages stay cached: no cold read here");
            return;
        }
        if (ours < 0 || theirs.first < 0) {
            state.SkipWithError("import or cp failed");
            return;
        }
        importSeconds += ours;
        cpSeconds += theirs.first;
        cpSyncSeconds += theirs.second;
        state.SetIterationTime(ours);
        state.PauseTiming();
        QDir(imports).removeRecursively();
        QDir(copies).removeRecursively();
        state.ResumeTiming();
    }
    const qint64 discBytes = tree->bytes;
    state.SetBytesProcessed(state.iterations() * discBytes);
    state.counters[RatioCounter] = cpSyncSeconds / importSeconds;
    state.counters[UnsyncedRatioCounter] = cpSeconds / importSeconds;
    state.counters["import_MB_per_s"] =
        double(state.iterations()) * discBytes / importSeconds / 1e6;
    state.counters["cp_MB_per_s"] = double(state.iterations()) * discBytes / cpSeconds / 1e6;
}
BENCHMARK(BM_DiscImport)
    ->ArgNames({ "images", "cold" })
    ->Args({ 500, 0 })
    ->Args({ 500, 1 })
    ->Args({ 4000, 0 })
    ->Args({ 4000, 1 })
    ->UseManualTime()
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("hux.drive.debug=false"));
    QTemporaryDir work;
    workFolder = &work;
    huxBenchRatioReporter reporter(
        { RatioCounter, UnsyncedRatioCounter },
        [](const std::string &name, const std::vector<double> &ratios) {
            // the import puts its files on the disk before it removes its lock: so does the
            // reference
            return huxBenchRatioReporter::rateRatioLine(name, ratios.at(0),
                                                        "cp -r and a sync on the same volume", 0.9)
                + huxBenchRatioReporter::line(" [%.2fx the rate of cp -r without the sync]",
                                              ratios.at(1));
        });
    return reporter.run(argc, argv);
}
