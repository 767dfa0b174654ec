#pragma once

#include <utility>

/*!
 * Holds one reference on a framework object (see huxAbstractObject): retains
 * on construction and copy, releases on reset and destruction, so the object
 * is deleted when its last holder lets go. May hold null.
 */
template<typename T>
class huxSmartPointer
{
public:
    huxSmartPointer() = default;
    explicit huxSmartPointer(T *object)
        : m_object(object)
    {
        if (m_object)
            m_object->retain();
    }
    huxSmartPointer(const huxSmartPointer &other)
        : huxSmartPointer(other.m_object)
    {
    }
    huxSmartPointer(huxSmartPointer &&other) noexcept
        : m_object(std::exchange(other.m_object, nullptr))
    {
    }
    ~huxSmartPointer() { reset(); }

    huxSmartPointer &operator=(huxSmartPointer other) noexcept
    {
        std::swap(m_object, other.m_object);
        return *this;
    }

    void reset(T *object = nullptr)
    {
        if (object)
            object->retain();
        T *old = std::exchange(m_object, object);
        if (old)
            old->release();
    }

    T *data() const { return m_object; }
    T *operator->() const { return m_object; }
    T &operator*() const { return *m_object; }
    bool isNull() const { return !m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T *m_object = nullptr;
};
