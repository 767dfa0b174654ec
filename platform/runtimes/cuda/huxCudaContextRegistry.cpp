#include "huxCudaContextRegistry.h"

#include "huxCudaResults.h"

#include <vector>

namespace {

// the calling thread's current-context stack, top at the back; it may hold
// contexts that were destroyed meanwhile by another thread
thread_local std::vector<CUcontext> currentContexts;

constexpr std::uint16_t contextKind = 0xc7c7;

} // namespace

huxCudaContextRegistry::huxCudaContextRegistry()
    : m_contexts(contextKind)
{ }

huxCudaContextRegistry &huxCudaContextRegistry::instance()
{
    static huxCudaContextRegistry registry;
    return registry;
}

CUcontext huxCudaContextRegistry::create(CUdevice device)
{
    const CUcontext context = m_contexts.add(std::make_shared<Context>(Context { device }));
    currentContexts.push_back(context);
    return context;
}

CUresult huxCudaContextRegistry::destroy(CUcontext context)
{
    if (!m_contexts.take(context))
        return huxCudaResult::InvalidContext;
    if (!currentContexts.empty() && currentContexts.back() == context)
        currentContexts.pop_back();
    return CUDA_SUCCESS;
}

CUresult huxCudaContextRegistry::push(CUcontext context)
{
    if (!context)
        return huxCudaResult::InvalidValue;
    if (!m_contexts.find(context))
        return huxCudaResult::InvalidContext;
    currentContexts.push_back(context);
    return CUDA_SUCCESS;
}

CUresult huxCudaContextRegistry::pop(CUcontext *context)
{
    if (currentContexts.empty())
        return huxCudaResult::InvalidContext;
    if (context)
        *context = currentContexts.back();
    currentContexts.pop_back();
    return CUDA_SUCCESS;
}

CUresult huxCudaContextRegistry::current(CUcontext *context) const
{
    if (currentContexts.empty())
        return huxCudaResult::InvalidContext;
    if (!m_contexts.find(currentContexts.back()))
        return huxCudaResult::ContextIsDestroyed;
    *context = currentContexts.back();
    return CUDA_SUCCESS;
}

CUresult huxCudaContextRegistry::check(CUcontext context) const
{
    return m_contexts.find(context) ? CUDA_SUCCESS : huxCudaResult::InvalidContext;
}

CUresult huxCudaContextRegistry::device(CUcontext context, CUdevice *device) const
{
    const std::shared_ptr<Context> found = m_contexts.find(context);
    if (!found)
        return huxCudaResult::ContextIsDestroyed;
    *device = found->device;
    return CUDA_SUCCESS;
}

int huxCudaContextRegistry::liveCount() const
{
    return m_contexts.size();
}

int huxCudaContextRegistry::stackDepth() const
{
    return static_cast<int>(currentContexts.size());
}
