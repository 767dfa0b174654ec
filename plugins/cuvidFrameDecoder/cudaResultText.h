#pragma once

#include <ffnvcodec/dynlink_cuda.h>

#include <QString>

namespace cudaResultText {

//! "<name> (<description>)" of a CUDA driver result, as the driver names and describes it.
QString text(CUresult result);

} // namespace cudaResultText
