#pragma once

// The environment variables the CUDA/CUVID stand-in runtime reads at each
// call (see huxCudaFailureSwitch), so that tests can set and clear them:
//   HUX_CUDA_STANDIN_<name>       a number (HUX_CUDA_STANDIN_DEVICE_COUNT)
//   HUX_CUDA_STANDIN_FAIL_<step>  the result a step fails with, as a decimal
//                                 code or a result name
namespace huxCudaStandInSwitch {

inline constexpr char prefix[] = "HUX_CUDA_STANDIN_";

//! Every switch, for clearing them between test cases.
inline constexpr const char *all[] = {
    "HUX_CUDA_STANDIN_DEVICE_COUNT", "HUX_CUDA_STANDIN_FAIL_INIT",
    "HUX_CUDA_STANDIN_FAIL_CONTEXT", "HUX_CUDA_STANDIN_FAIL_PUSH",
    "HUX_CUDA_STANDIN_FAIL_CTXLOCK", "HUX_CUDA_STANDIN_FAIL_DECODER",
    "HUX_CUDA_STANDIN_FAIL_PARSER",  "HUX_CUDA_STANDIN_FAIL_PARSE",
    "HUX_CUDA_STANDIN_FAIL_DECODE",  "HUX_CUDA_STANDIN_FAIL_DECODE_AT",
    "HUX_CUDA_STANDIN_FAIL_MAP",     "HUX_CUDA_STANDIN_FAIL_COPY",
    "HUX_CUDA_STANDIN_FAIL_UNMAP"
};

} // namespace huxCudaStandInSwitch
