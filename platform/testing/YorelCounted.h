// The reference count and QueryInterface every test stand-in needs: a
// counted object answering Interface, the listed bases of it and
// YOSInterface. Counts change atomically; the object deletes itself at 0.
#pragma once

#include <atomic>

#include "YOSInterface.h"

namespace yoreldouble
{
template <class Interface, class... Bases> class Counted : public Interface
{
public:
    int32_t Retain() override { return ++m_count; }
    int32_t Release() override
    {
        const int32_t count = --m_count;
        if (count == 0)
            delete this;
        return count;
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<Interface, Bases...>(this, id, out);
    }

private:
    std::atomic<int32_t> m_count{1};
};
} // namespace yoreldouble
