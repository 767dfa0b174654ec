// Disc import throughput. A DICOM tree of about 200 MB (500 images of about
// 390 kB, with its DICOMDIR, made at start with DCMTK's tools) is imported by
// the copy worker and copied with `cp -r` to the same volume, alternately, in
// the same iterations. An import is complete only once its files are on the
// disk, so cp's copy is flushed as well (`sync -f` on it): the ratio is the
// import's throughput over that of `cp -r` and `sync -f`. The ratio to cp
// alone, whose copy may still sit in the page cache, is reported beside it.

#include "huxBenchRatioReporter.h"
#include "huxCDRomCopyWorker.h"
#include "huxDiscFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int Images = 500;
constexpr int ImageSide = 360; // 360 x 360 x 3 bytes: about 390 kB per file
constexpr const char *RatioCounter = "throughput_ratio_to_cp_and_sync";
constexpr const char *UnsyncedRatioCounter = "ratio_to_cp_without_sync";

QTemporaryDir *workFolder = nullptr;
QString discFolder;
qint64 discBytes = 0;

double seconds(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double>(end - start).count();
}

double importOnce(const QString &imports)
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
std::pair<double, double> cpOnce(const QString &target)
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
        if (round++ % 2 == 0) {
            ours = importOnce(imports);
            theirs = cpOnce(copies + QStringLiteral("/tree"));
        } else {
            theirs = cpOnce(copies + QStringLiteral("/tree"));
            ours = importOnce(imports);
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
    state.SetBytesProcessed(state.iterations() * discBytes);
    state.counters[RatioCounter] = cpSyncSeconds / importSeconds;
    state.counters[UnsyncedRatioCounter] = cpSeconds / importSeconds;
    state.counters["import_MB_per_s"] =
        double(state.iterations()) * discBytes / importSeconds / 1e6;
    state.counters["cp_MB_per_s"] = double(state.iterations()) * discBytes / cpSeconds / 1e6;
}
BENCHMARK(BM_DiscImport)->UseManualTime()->Iterations(6)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("hux.drive.debug=false"));
    QTemporaryDir work;
    workFolder = &work;
    discFolder = work.filePath(QStringLiteral("disc"));
    std::fprintf(stderr, "making a DICOM tree of %d images in %s ...\n", Images,
                 qPrintable(discFolder));
    if (!huxDiscFixture::makeDicomTree(discFolder, Images, ImageSide))
        return 1;
    QProcess du;
    du.start(QStringLiteral("du"), { QStringLiteral("-sb"), discFolder });
    du.waitForFinished();
    discBytes = du.readAll().split('\t').value(0).toLongLong();
    std::fprintf(stderr, "tree: %.1f MB\n", discBytes / 1e6);
    huxBenchRatioReporter reporter(
        { RatioCounter, UnsyncedRatioCounter },
        [](const std::string &name, const std::vector<double> &ratios) {
            // the import puts its files on the disk before it removes its lock: so does the
            // reference
            return huxBenchRatioReporter::rateRatioLine(
                       name, ratios.at(0), "cp -r and a sync on the same volume", "at least 0.9x")
                + huxBenchRatioReporter::line(" [%.2fx the rate of cp -r without the sync]",
                                              ratios.at(1));
        });
    return reporter.run(argc, argv);
}
