#pragma once

#include "huxD3D9LiveObjects.h"

#include <d3d9.h>

#include <QAtomicInteger>

/*!
 * The reference count of one interface object: created with one reference,
 * destroyed when Release() drops the last one. Every object is counted by
 * huxD3D9LiveObjects while it lives.
 */
template<class Interface> class huxD3D9RefCounted : public Interface
{
public:
    huxD3D9RefCounted(const huxD3D9RefCounted &) = delete;
    huxD3D9RefCounted &operator=(const huxD3D9RefCounted &) = delete;

    ULONG AddRef() override { return m_references.fetchAndAddOrdered(1) + 1; }

    ULONG Release() override
    {
        const ULONG remaining = m_references.fetchAndSubOrdered(1) - 1;
        if (remaining == 0)
            delete this;
        return remaining;
    }

protected:
    huxD3D9RefCounted() { huxD3D9LiveObjects::added(); }
    virtual ~huxD3D9RefCounted() { huxD3D9LiveObjects::removed(); }

private:
    QAtomicInteger<ULONG> m_references { 1 };
};
