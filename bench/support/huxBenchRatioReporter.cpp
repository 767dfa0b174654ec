#include "huxBenchRatioReporter.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

huxBenchRatioReporter::huxBenchRatioReporter(std::vector<std::string> counterNames,
                                             SummaryLine summaryLine)
    : m_counterNames(std::move(counterNames))
    , m_summaryLine(std::move(summaryLine))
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

void huxBenchRatioReporter::ReportRuns(const std::vector<Run> &runs)
{
    for (const Run &run : runs) {
        if (run.error_occurred)
            continue;
        std::vector<double> ratios;
        for (const std::string &counterName : m_counterNames) {
            const auto counter = run.counters.find(counterName);
            if (counter == run.counters.end())
                break;
            ratios.push_back(counter->second.value);
        }
        if (ratios.size() == m_counterNames.size())
            m_ratios[run.benchmark_name()] = ratios;
    }
    ConsoleReporter::ReportRuns(runs);
}

void huxBenchRatioReporter::printSummary() const
{
    for (const auto &[name, ratios] : m_ratios)
        std::printf("%s\n", m_summaryLine(name, ratios).c_str());
}

int huxBenchRatioReporter::run(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks(this);
    benchmark::Shutdown();
    printSummary();
    return 0;
}
