#pragma once

#include <cstdint>
#include <utility>

/*!
 * Owns one reference to a COM interface (IDirect3D9, IDirect3DDevice9, ...).
 *
 * Resetting or destroying it first clears the held pointer and then calls
 * Release() on the old one, so a Release() that re-enters never sees a
 * dangling pointer here. A null pointer and the all-ones pointer value both
 * count as empty and are never released. Movable, not copyable: a copy would
 * release the same reference twice.
 */
template<class Interface> class huxComPointer
{
public:
    huxComPointer() = default;
    //! Takes over the caller's reference.
    explicit huxComPointer(Interface *pointer)
        : m_pointer(pointer)
    { }
    huxComPointer(const huxComPointer &) = delete;
    huxComPointer &operator=(const huxComPointer &) = delete;
    huxComPointer(huxComPointer &&other) noexcept
        : m_pointer(std::exchange(other.m_pointer, nullptr))
    { }
    huxComPointer &operator=(huxComPointer &&other) noexcept
    {
        reset(std::exchange(other.m_pointer, nullptr));
        return *this;
    }
    ~huxComPointer() { reset(); }

    //! Releases the held reference and takes over the caller's one.
    void reset(Interface *pointer = nullptr)
    {
        Interface *old = std::exchange(m_pointer, pointer);
        if (!isEmptyValue(old))
            old->Release();
    }

    //! Releases the held reference; for an out parameter that receives a new one.
    Interface **releaseAndGetAddressOf()
    {
        reset();
        return &m_pointer;
    }

    Interface *get() const { return isEmptyValue(m_pointer) ? nullptr : m_pointer; }
    Interface *operator->() const { return m_pointer; }
    bool isEmpty() const { return isEmptyValue(m_pointer); }
    explicit operator bool() const { return !isEmpty(); }

private:
    static bool isEmptyValue(Interface *pointer)
    {
        return !pointer || reinterpret_cast<std::uintptr_t>(pointer) == ~std::uintptr_t(0);
    }

    Interface *m_pointer = nullptr;
};
