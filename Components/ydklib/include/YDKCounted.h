// The reference count of an object that implements one interface: atomic,
// 1 at creation, and the object deletes itself when it reaches 0.
#pragma once

#include <atomic>

#include "YOSInterface.h"

template <class Interface> class YDKCounted : public Interface
{
public:
    int32_t Retain() override { return ++m_nRefCount; }
    int32_t Release() override
    {
        const int32_t count = --m_nRefCount;
        if (count == 0)
            delete this;
        return count;
    }

protected:
    std::atomic<int32_t> m_nRefCount{1};
};
