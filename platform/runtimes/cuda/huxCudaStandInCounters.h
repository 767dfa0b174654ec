#pragma once

// Live-object counters of the CUDA/CUVID stand-in runtime, for tests. Only
// the stand-in libcuda.so.1 exports huxCudaStandInCounters(); the vendor
// driver has no such function.

#pragma GCC visibility push(default)
#ifdef __cplusplus
extern "C" {
#endif

typedef struct HuxCudaStandInCounters
{
    int contexts; // live CUDA contexts of the process
    int contextStackDepth; // entries on the calling thread's current-context stack
    int allocations; // live device allocations, mapped frames included
    unsigned long long allocatedBytes; // their total size
    int contextLocks; // live CUVID context locks
    int decoders; // live CUVID decoders
    int parsers; // live CUVID video parsers
    int mappedFrames; // frames mapped and not yet unmapped
    int orderingDecoders; // H.264 decoders the parsers run to find the display order
} HuxCudaStandInCounters;

HuxCudaStandInCounters huxCudaStandInCounters(void);

#ifdef __cplusplus
}
#endif
#pragma GCC visibility pop
