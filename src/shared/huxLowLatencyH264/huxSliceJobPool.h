#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

struct AVCodecContext;

/*!
 * Runs the slice jobs of libavcodec's H.264 decoder (its
 * AVCodecContext::execute) on threads of its own, the calling thread taking
 * the heaviest job at once. libavcodec's own slice threads hand each job to
 * whichever thread comes first, after waking its threads one by one: the
 * largest slice of a picture, where one slice holds most of the picture's
 * changes, then starts only after those wake-ups, and the picture takes that
 * much longer. Here one broadcast wakes the helpers, the caller decodes the
 * largest slice meanwhile, and the helpers take the others, largest first.
 *
 * The weight of a job is the size of its slice NAL unit: setWeights() takes
 * the sizes of an access unit's slices in stream order, which is the order
 * in which the decoder queues them; a call whose job count differs runs its
 * jobs in their own order. The order changes no pixel: the slices of a
 * picture are independent, as libavcodec's own threads take them in any
 * order. Jobs are pixel work that ends, so execute() waits for them without
 * a deadline.
 */
class huxSliceJobPool
{
public:
    using Job = int (*)(AVCodecContext *, void *);

    //! helper threads beside the caller; fewer when they cannot be started
    explicit huxSliceJobPool(int helpers);
    ~huxSliceJobPool();
    huxSliceJobPool(const huxSliceJobPool &) = delete;
    huxSliceJobPool &operator=(const huxSliceJobPool &) = delete;

    int helpers() const { return int(m_threads.size()); }

    //! The slice sizes of the access unit about to be decoded (Annex B).
    void weighAccessUnit(const uint8_t *data, int size);
    void setWeights(std::vector<int> weights);

    //! AVCodecContext::execute: runs count jobs of size bytes each at arg
    int execute(AVCodecContext *codec, Job job, void *arg, int *results, int count, int size);

private:
    void helperLoop();
    void runJobs(std::unique_lock<std::mutex> &locked);

    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_done;
    std::vector<std::thread> m_threads;
    std::vector<int> m_weights;
    std::vector<int> m_order;
    std::uint64_t m_generation = 0;
    bool m_stopping = false;
    // the call being run
    AVCodecContext *m_codec = nullptr;
    Job m_job = nullptr;
    char *m_arguments = nullptr;
    int *m_results = nullptr;
    int m_size = 0;
    int m_count = 0;
    int m_next = 0;
    int m_finished = 0;
};
