#pragma once

#include "QImageUShort.h"

// One pass over a depth map: output pixel i = map(input pixel i). The output
// gets the input's size and a pixel buffer of its own first; -1 when that
// buffer cannot be allocated, else 0 (a null input changes nothing).
namespace huxDepthMapPass {

bool prepareOutput(const QImageUShort &input, QImageUShort &output);

// The loop itself, on buffers that do not overlap, so that it vectorises.
// The build targets baseline x86-64 (SSE2), which lacks the unsigned 16-bit
// minimum and compare these passes need; an AVX2 copy of the loop is picked
// at load time where the processor has it. Sanitizer builds keep the plain
// loop: the load-time choice runs before ThreadSanitizer's runtime is set up.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) \
    && !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
#define HUX_DEPTH_PASS_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define HUX_DEPTH_PASS_CLONES
#endif

template<typename Map>
HUX_DEPTH_PASS_CLONES void mapSamples(const unsigned short *__restrict in,
                                      unsigned short *__restrict out, qint64 n, Map map)
{
    for (qint64 i = 0; i < n; ++i)
        out[i] = map(in[i]);
}

template<typename Map> int rewrite(const QImageUShort &input, QImageUShort &output, Map map)
{
    if (input.isNull())
        return 0;
    if (!prepareOutput(input, output))
        return -1;
    mapSamples(input.constBits(), output.bits(), qint64(input.width()) * input.height(), map);
    return 0;
}

} // namespace huxDepthMapPass
