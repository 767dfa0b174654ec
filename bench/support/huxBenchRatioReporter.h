#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

/*!
 * The console reporter of our benchmarks: it shows every run as Google
 * Benchmark does and keeps the ratio counters of each benchmark (ours
 * against the reference implementation of the same run), to print one
 * summary line per benchmark at the end.
 */
class huxBenchRatioReporter : public benchmark::ConsoleReporter
{
public:
    //! The summary line of one benchmark from its ratios, in the order of the counter names.
    using SummaryLine =
        std::function<std::string(const std::string &name, const std::vector<double> &ratios)>;

    //! Keeps the runs without error that have every counter of counterNames.
    huxBenchRatioReporter(std::vector<std::string> counterNames, SummaryLine summaryLine);

    //! printf-style formatting, for summary lines.
    static std::string line(const char *format, ...) __attribute__((format(printf, 1, 2)));

    void ReportRuns(const std::vector<Run> &runs) override;
    void printSummary() const;

    /*!
     * Runs the benchmarks named on the command line with this reporter and
     * prints the summary: the program's exit code (1 for arguments that
     * Google Benchmark does not know).
     */
    int run(int argc, char **argv);

private:
    std::vector<std::string> m_counterNames;
    SummaryLine m_summaryLine;
    std::map<std::string, std::vector<double>> m_ratios;
};
