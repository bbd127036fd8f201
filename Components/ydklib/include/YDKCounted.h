// The reference count of an object that implements one interface and that
// threads hand between them: atomic, 1 at creation, and the object deletes
// itself (through the interface's virtual destructor) when it reaches 0.
#pragma once

#include <atomic>

#include "YOSInterface.h"

template <class Interface> class YDKCounted : public Interface
{
public:
    int32_t Retain() override { return m_nRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }
    int32_t Release() override
    {
        const int32_t count = m_nRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (count == 0)
            delete this;
        return count;
    }

protected:
    YDKCounted() = default;
    YDKCounted(const YDKCounted&) = delete;
    YDKCounted& operator=(const YDKCounted&) = delete;

    // Protected for a class whose own Release hands its last reference on.
    std::atomic<int32_t> m_nRefCount{1};
};

// QueryInterface of an object that answers only YOSInterface.
inline YOSBOOL YDKQueryInterfaceOnly(YOSInterface* self, const YOSIID& id, void** out)
{
    if (out == nullptr)
        return 0;
    if (!YOSIsEqualId(id, IID_YOSInterface))
    {
        *out = nullptr;
        return 0;
    }
    self->Retain();
    *out = self;
    return 1;
}
