#include "huxSliceJobPool.h"

#include <algorithm>
#include <numeric>
#include <system_error>

namespace {

constexpr int codedSliceNal = 1;
constexpr int idrSliceNal = 5;

} // namespace

huxSliceJobPool::huxSliceJobPool(int helpers)
{
    m_threads.reserve(std::size_t(std::max(0, helpers)));
    for (int i = 0; i < helpers; ++i) {
        try {
            m_threads.emplace_back(&huxSliceJobPool::helperLoop, this);
        } catch (const std::system_error &) {
            break; // fewer helpers: the caller takes more jobs itself
        }
    }
}

huxSliceJobPool::~huxSliceJobPool()
{
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        m_stopping = true;
    }
    m_work.notify_all();
    for (std::thread &thread : m_threads)
        thread.join();
}

void huxSliceJobPool::weighAccessUnit(const uint8_t *data, int size)
{
    std::vector<int> weights;
    int start = -1;
    int type = 0;
    for (int i = 0; data && i + 3 <= size; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1)
            continue;
        if (start >= 0 && (type == codedSliceNal || type == idrSliceNal))
            weights.push_back(i - start);
        start = i + 3;
        type = start < size ? (data[start] & 0x1f) : 0;
        i += 2;
    }
    if (start >= 0 && (type == codedSliceNal || type == idrSliceNal))
        weights.push_back(size - start);
    setWeights(std::move(weights));
}

void huxSliceJobPool::setWeights(std::vector<int> weights)
{
    std::lock_guard<std::mutex> locker(m_mutex);
    m_weights = std::move(weights);
}

int huxSliceJobPool::execute(AVCodecContext *codec, Job job, void *arg, int *results, int count,
                             int size)
{
    if (count <= 0)
        return 0;
    std::unique_lock<std::mutex> locker(m_mutex);
    m_codec = codec;
    m_job = job;
    m_arguments = static_cast<char *>(arg);
    m_results = results;
    m_size = size;
    m_count = count;
    m_next = 0;
    m_finished = 0;
    m_order.resize(std::size_t(count));
    std::iota(m_order.begin(), m_order.end(), 0);
    if (int(m_weights.size()) == count)
        std::stable_sort(m_order.begin(), m_order.end(),
                         [this](int a, int b) { return m_weights[a] > m_weights[b]; });
    ++m_generation;
    if (count > 1)
        m_work.notify_all();
    runJobs(locker);
    m_done.wait(locker, [this] { return m_finished == m_count; });
    m_job = nullptr;
    return 0;
}

void huxSliceJobPool::runJobs(std::unique_lock<std::mutex> &locked)
{
    while (m_job && m_next < m_count) {
        const int index = m_order[std::size_t(m_next++)];
        AVCodecContext *const codec = m_codec;
        const Job job = m_job;
        void *const argument = m_arguments + std::size_t(index) * std::size_t(m_size);
        locked.unlock();
        const int result = job(codec, argument);
        locked.lock();
        if (m_results)
            m_results[index] = result;
        if (++m_finished == m_count)
            m_done.notify_all();
    }
}

void huxSliceJobPool::helperLoop()
{
    std::unique_lock<std::mutex> locker(m_mutex);
    std::uint64_t seen = m_generation;
    for (;;) {
        m_work.wait(locker, [&] { return m_stopping || m_generation != seen; });
        if (m_stopping)
            return;
        seen = m_generation;
        runJobs(locker);
    }
}
