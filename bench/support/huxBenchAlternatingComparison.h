#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <type_traits>

/*!
 * Times `ours()` and `reference()` in every iteration of `state`, reports our
 * time as the iteration time (the benchmark uses manual time) and the ratio
 * of the two sums, our time over the reference's, as the counter
 * `ratioCounter`.
 *
 * The two take turns at going first: the one that runs second inherits the
 * caches and the heap the first left behind (memory handed back to the
 * system has to be faulted in again), which with large buffers can move the
 * ratio by a third depending on the order alone.
 *
 * The reference runs first in the first iteration, so `ours()` may compare
 * with its result from the start. When `ours()` returns a bool, false means that its result
 * disagrees with the reference's: the benchmark stops with an error.
 */
template<typename Ours, typename Reference>
void huxBenchCompareAlternately(benchmark::State &state, const char *ratioCounter, Ours ours,
                                Reference reference)
{
    using Clock = std::chrono::steady_clock;
    const auto seconds = [](Clock::time_point start, Clock::time_point end) {
        return std::chrono::duration<double>(end - start).count();
    };
    // our result, true when it carries none
    const auto runOurs = [&ours] {
        if constexpr (std::is_same_v<decltype(ours()), bool>) {
            return ours();
        } else {
            ours();
            return true;
        }
    };
    double oursSeconds = 0;
    double referenceSeconds = 0;
    bool oursFirst = false;
    for (auto _ : state) {
        bool agrees = true;
        const auto start = Clock::now();
        if (oursFirst)
            agrees = runOurs();
        else
            reference();
        benchmark::ClobberMemory();
        const auto middle = Clock::now();
        if (oursFirst)
            reference();
        else
            agrees = runOurs();
        benchmark::ClobberMemory();
        const auto end = Clock::now();
        if (!agrees) {
            state.SkipWithError("our result differs from the reference");
            return;
        }
        const double oursTime = oursFirst ? seconds(start, middle) : seconds(middle, end);
        oursSeconds += oursTime;
        referenceSeconds += oursFirst ? seconds(middle, end) : seconds(start, middle);
        state.SetIterationTime(oursTime);
        oursFirst = !oursFirst;
    }
    state.counters[ratioCounter] = oursSeconds / referenceSeconds;
}
