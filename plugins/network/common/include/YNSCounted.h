// The reference count of the plug-in's own objects: atomic, 1 at creation;
// the object deletes itself when it reaches 0.
#pragma once

#include <atomic>

#include "YOSInterface.h"

template <class Interface> class YNSCounted : public Interface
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
