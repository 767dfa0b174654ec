/* Counters of the Intel media runtime stand-in (libmfx-gen.so.1.2).
 *
 * Programs reach the runtime only through the SDK dispatcher, which loads it
 * with RTLD_LOCAL, so its extra symbol is not in the global scope: look it up
 * with huxMfxStandInCountersLookup() once a session has been opened. */
#ifndef HUXMFXSTANDINCOUNTERS_H
#define HUXMFXSTANDINCOUNTERS_H

#include <dlfcn.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define HUX_MFX_STANDIN_LIBRARY "libmfx-gen.so.1.2"

typedef struct HuxMfxStandInCounters
{
    int64_t liveSessions; /* sessions opened and not closed yet */
    int64_t sessionsOpened; /* sessions opened since the runtime was loaded */
    int64_t liveDecoders; /* decoders initialised and not closed yet */
    int64_t liveVpps; /* video processors initialised and not closed yet */
    int64_t pendingTasks; /* sync points not completed yet */
    int64_t surfaceLocks; /* Data.Locked increments the runtime still holds */
    int64_t framesDecoded; /* pictures handed out by DecodeFrameAsync */
    int64_t framesProcessed; /* pictures handed out by RunFrameVPPAsync */
} HuxMfxStandInCounters;

typedef HuxMfxStandInCounters (*HuxMfxStandInCountersFunction)(void);

/* Exported by the stand-in runtime itself. */
HuxMfxStandInCounters huxMfxStandInCounters(void);

/* The counters function of the stand-in already loaded into this process, or
 * null when no stand-in runtime is loaded. */
static inline HuxMfxStandInCountersFunction huxMfxStandInCountersLookup(void)
{
    void *runtime = dlopen(HUX_MFX_STANDIN_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    if (!runtime)
        return 0;
    HuxMfxStandInCountersFunction function =
        (HuxMfxStandInCountersFunction)dlsym(runtime, "huxMfxStandInCounters");
    dlclose(runtime); /* drops only the reference taken above */
    return function;
}

#ifdef __cplusplus
}
#endif

#endif
