#include "cudaResultText.h"

#include "huxCudaApi.h"

namespace cudaResultText {

QString text(CUresult result)
{
    const char *name = nullptr;
    if (cuGetErrorName(result, &name) != CUDA_SUCCESS || !name)
        return QStringLiteral("Unknown CUresult code: %1)").arg(int(result));
    const char *description = nullptr;
    if (cuGetErrorString(result, &description) != CUDA_SUCCESS)
        description = nullptr;
    return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(name),
                                         description ? QString::fromUtf8(description) : QString());
}

} // namespace cudaResultText
