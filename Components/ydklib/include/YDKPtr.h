// One-pointer holder of a counted interface: releases it when destroyed,
// retains it when copied. Taking its address for an out-parameter first
// releases what it held, so the callee writes into an empty holder and the
// holder owns the one reference handed out.
#pragma once

#include <memory>

#include "YOSInterface.h"

template <class T> class YDKPtr
{
public:
    YDKPtr() : m_p(nullptr) {}
    YDKPtr(std::nullptr_t) : m_p(nullptr) {}
    // Retains p.
    explicit YDKPtr(T* p) : m_p(p)
    {
        if (m_p != nullptr)
            m_p->Retain();
    }
    YDKPtr(const YDKPtr& other) : m_p(other.m_p)
    {
        if (m_p != nullptr)
            m_p->Retain();
    }
    YDKPtr(YDKPtr&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
    ~YDKPtr() { Release(); }

    YDKPtr& operator=(const YDKPtr& other)
    {
        Assign(other.m_p);
        return *this;
    }
    YDKPtr& operator=(YDKPtr&& other) noexcept
    {
        // Not &other: the holder's own operator& releases what it holds.
        if (this != std::addressof(other))
        {
            Release();
            m_p = other.m_p;
            other.m_p = nullptr;
        }
        return *this;
    }
    YDKPtr& operator=(std::nullptr_t)
    {
        Release();
        return *this;
    }

    // Retains p and releases the old interface.
    void Assign(T* p)
    {
        if (p != nullptr)
            p->Retain();
        T* old = m_p;
        m_p = p;
        if (old != nullptr)
            old->Release();
    }
    // Takes over a reference the caller already owns.
    void Attach(T* p)
    {
        T* old = m_p;
        m_p = p;
        if (old != nullptr)
            old->Release();
    }
    // Gives up the reference without releasing it.
    T* Detach()
    {
        T* p = m_p;
        m_p = nullptr;
        return p;
    }
    void Release()
    {
        T* old = m_p;
        m_p = nullptr;
        if (old != nullptr)
            old->Release();
    }

    T** operator&()
    {
        Release();
        return &m_p;
    }
    // For QueryInterface and other operations that take void**.
    void** Receive()
    {
        Release();
        return reinterpret_cast<void**>(&m_p);
    }

    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    operator T*() const { return m_p; }
    bool IsNull() const { return m_p == nullptr; }

    // Asks the held interface for U; out is empty on failure.
    template <class U> YOSBOOL QueryInterface(YDKPtr<U>& out) const
    {
        if (m_p == nullptr)
        {
            out.Release();
            return 0;
        }
        return m_p->QueryInterface(YOSIdOf<U>(), out.Receive());
    }

private:
    T* m_p;
};

// Hands out the object through an out-parameter with one reference; false,
// storing null, without an object (and false for no out-parameter).
template <class T> YOSBOOL YDKHandOut(T* object, T** out)
{
    if (out == nullptr)
        return 0;
    *out = object;
    if (object == nullptr)
        return 0;
    object->Retain();
    return 1;
}
