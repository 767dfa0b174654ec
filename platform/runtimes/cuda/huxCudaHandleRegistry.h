#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

// Opaque handles of the stand-in runtime's objects (contexts, context locks,
// decoders, parsers). A handle is a number that is never handed out twice and
// never points anywhere, so a stale or foreign handle is recognised and
// refused instead of being followed. The kind tag in the upper bits keeps the
// handles of different kinds apart.
template<typename Handle, typename Object> class huxCudaHandleRegistry
{
public:
    explicit huxCudaHandleRegistry(std::uint16_t kindTag)
        : m_kindBits(static_cast<std::uintptr_t>(kindTag) << 48)
    { }

    Handle add(std::shared_ptr<Object> object)
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        const std::uintptr_t value = m_kindBits | (++m_serial << 4);
        m_objects.emplace(value, std::move(object));
        return reinterpret_cast<Handle>(value);
    }

    // null for an unknown handle
    std::shared_ptr<Object> find(Handle handle) const
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        const auto found = m_objects.find(reinterpret_cast<std::uintptr_t>(handle));
        return found == m_objects.end() ? nullptr : found->second;
    }

    // removes the handle; null for an unknown one
    std::shared_ptr<Object> take(Handle handle)
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        const auto found = m_objects.find(reinterpret_cast<std::uintptr_t>(handle));
        if (found == m_objects.end())
            return nullptr;
        std::shared_ptr<Object> object = std::move(found->second);
        m_objects.erase(found);
        return object;
    }

    int size() const
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        return static_cast<int>(m_objects.size());
    }

private:
    const std::uintptr_t m_kindBits;
    mutable std::mutex m_mutex;
    std::uintptr_t m_serial = 0;
    std::unordered_map<std::uintptr_t, std::shared_ptr<Object>> m_objects;
};
