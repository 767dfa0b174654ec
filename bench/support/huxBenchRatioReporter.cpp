#include "huxBenchRatioReporter.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

#include <unistd.h>

huxBenchRatioReporter::huxBenchRatioReporter(std::vector<std::string> counterNames,
                                             SummaryLine summaryLine)
    : huxBenchRatioReporter(
        std::vector<Summary> { { std::move(counterNames), std::move(summaryLine) } })
{ }

// Colour codes only on a terminal: in a saved log they garble the lines.
huxBenchRatioReporter::huxBenchRatioReporter(std::vector<Summary> summaries)
    : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular)
    , m_summaries(std::move(summaries))
{ }

std::string huxBenchRatioReporter::line(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    va_list measuring;
    va_copy(measuring, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    std::string text(length > 0 ? std::size_t(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    va_end(arguments);
    return text;
}

std::string huxBenchRatioReporter::timeRatioLine(const std::string &name, double ratio,
                                                 const std::string &reference,
                                                 const std::string &goal)
{
    return line("%s: ours takes %.2fx the time of %s (goal: %s)", name.c_str(), ratio,
                reference.c_str(), goal.c_str());
}

std::string huxBenchRatioReporter::rateRatioLine(const std::string &name, double ratio,
                                                 const std::string &reference,
                                                 const std::string &goal)
{
    return line("%s: ours runs at %.2fx the rate of %s (goal: %s)", name.c_str(), ratio,
                reference.c_str(), goal.c_str());
}

std::string huxBenchRatioReporter::timeRatioLine(const std::string &name, double ratio,
                                                 const std::string &reference, double mostRatio)
{
    return timeRatioLine(name, ratio, reference, line("at most %.2gx", mostRatio))
        + missedMark(ratio <= mostRatio);
}

std::string huxBenchRatioReporter::rateRatioLine(const std::string &name, double ratio,
                                                 const std::string &reference, double leastRatio)
{
    return rateRatioLine(name, ratio, reference, line("at least %.2gx", leastRatio))
        + missedMark(ratio >= leastRatio);
}

std::string huxBenchRatioReporter::missedMark(bool goalMet)
{
    return goalMet ? std::string() : std::string(" MISSED");
}

void huxBenchRatioReporter::ReportRuns(const std::vector<Run> &runs)
{
    for (const Run &run : runs) {
        if (run.error_occurred) {
            // a benchmark that stopped with an error measured nothing
            m_lines[run.benchmark_name()] =
                run.benchmark_name() + ": no figure, " + run.error_message + missedMark(false);
            m_anyGoalMissed = true;
            continue;
        }
        for (const Summary &summary : m_summaries) {
            std::vector<double> figures;
            for (const std::string &counterName : summary.counterNames) {
                const auto counter = run.counters.find(counterName);
                if (counter == run.counters.end())
                    break;
                figures.push_back(counter->second.value);
            }
            if (figures.size() == summary.counterNames.size()) {
                const std::string text = summary.line(run.benchmark_name(), figures);
                if (text.find(missedMark(false)) != std::string::npos)
                    m_anyGoalMissed = true;
                m_lines[run.benchmark_name()] = text;
                break;
            }
        }
    }
    ConsoleReporter::ReportRuns(runs);
}

void huxBenchRatioReporter::printSummary() const
{
    for (const auto &entry : m_lines)
        std::printf("%s\n", entry.second.c_str());
}

int huxBenchRatioReporter::run(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks(this);
    benchmark::Shutdown();
    printSummary();
    return m_anyGoalMissed ? 2 : 0;
}
