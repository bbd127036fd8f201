// Atomic counting and the query answer for the model's service objects:
// each answers its own interface, then YOSInterface.
#pragma once

#include <atomic>

#include "YOSInterface.h"

template <class Face, class... More> class YOMCounted : public Face
{
public:
    YOMCounted() = default;
    YOMCounted(const YOMCounted&) = delete;
    YOMCounted& operator=(const YOMCounted&) = delete;

    int32_t Retain() override { return ++m_nRefCount; }
    int32_t Release() override
    {
        const int32_t count = --m_nRefCount;
        if (count == 0)
            delete this;
        return count;
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<Face, More...>(this, id, out);
    }

private:
    std::atomic<int32_t> m_nRefCount{1};
};
