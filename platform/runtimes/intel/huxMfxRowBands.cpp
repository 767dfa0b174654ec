#include "huxMfxRowBands.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace huxMfxRowBands {

void run(int rows, int minimumRows, const std::function<void(int first, int end)> &work)
{
    const int cores = std::max(1, int(std::thread::hardware_concurrency()));
    const int bands = std::max(1, std::min(cores, rows / std::max(1, minimumRows)));
    const auto bandStart = [&](int band) {
        return int(long(rows) * band / bands);
    };
    std::vector<std::thread> helpers;
    helpers.reserve(std::size_t(bands - 1));
    for (int band = 1; band < bands; ++band)
        helpers.emplace_back(work, bandStart(band), bandStart(band + 1));
    work(0, bandStart(1));
    // the bands are pixel work that ends: joining waits for nothing else
    for (std::thread &helper : helpers)
        helper.join();
}

} // namespace huxMfxRowBands
