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
 * summary line per benchmark at the end, with the goal it is held to.
 *
 * A summary line whose figure misses its goal carries the word "MISSED"
 * (missedMark()); so does the line of a benchmark that ended with an error,
 * since it measured nothing. run() then ends with exit code 2, so a script
 * that runs every program sees that a goal was missed.
 */
class huxBenchRatioReporter : public benchmark::ConsoleReporter
{
public:
    //! The summary line of one benchmark from its figures, in the order of the counter names.
    using SummaryLine =
        std::function<std::string(const std::string &name, const std::vector<double> &figures)>;

    //! One kind of summary: the runs that have every counter of counterNames get its line.
    struct Summary
    {
        std::vector<std::string> counterNames;
        SummaryLine line;
    };

    //! Keeps the runs without error that have every counter of counterNames.
    huxBenchRatioReporter(std::vector<std::string> counterNames, SummaryLine summaryLine);
    //! For programs whose benchmarks report different counters: the first summary that fits wins.
    explicit huxBenchRatioReporter(std::vector<Summary> summaries);

    //! printf-style formatting, for summary lines.
    static std::string line(const char *format, ...) __attribute__((format(printf, 1, 2)));
    //! "<name>: ours takes <ratio>x the time of <reference> (goal: <goal>)"
    static std::string timeRatioLine(const std::string &name, double ratio,
                                     const std::string &reference, const std::string &goal);
    //! "<name>: ours runs at <ratio>x the rate of <reference> (goal: <goal>)"
    static std::string rateRatioLine(const std::string &name, double ratio,
                                     const std::string &reference, const std::string &goal);
    //! "<name>: ours takes <ratio>x the time of <reference> (goal: at most <mostRatio>x)",
    //! followed by missedMark() when the ratio is above mostRatio
    static std::string timeRatioLine(const std::string &name, double ratio,
                                     const std::string &reference, double mostRatio);
    //! "<name>: ours runs at <ratio>x the rate of <reference> (goal: at least <leastRatio>x)",
    //! followed by missedMark() when the ratio is below leastRatio
    static std::string rateRatioLine(const std::string &name, double ratio,
                                     const std::string &reference, double leastRatio);
    //! What ends the summary line of a figure: nothing when it meets its goal, else " MISSED".
    static std::string missedMark(bool goalMet);

    //! true when a summary line printed so far says MISSED
    bool anyGoalMissed() const { return m_anyGoalMissed; }

    void ReportRuns(const std::vector<Run> &runs) override;
    void printSummary() const;

    /*!
     * Runs the benchmarks named on the command line with this reporter and
     * prints the summary: the program's exit code (1 for arguments that
     * Google Benchmark does not know, 2 when a goal was missed).
     */
    int run(int argc, char **argv);

private:
    std::vector<Summary> m_summaries;
    // benchmark name -> its summary line
    std::map<std::string, std::string> m_lines;
    bool m_anyGoalMissed = false;
};
