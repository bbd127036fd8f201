/*
 * Replaces the program's array new and delete; both forms of new record the size in an atomic
 * maximum before calling malloc, so failed requests count too.
 */
#include "AllocationProbe.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<size_t> g_largestArray{0};

void* AllocateArray(size_t size)
{
    size_t largest = g_largestArray.load();
    // A failed exchange reloads largest, so the loop also ends once another thread has stored a
    // bigger size.
    while (size > largest && !g_largestArray.compare_exchange_weak(largest, size))
    {
    }
    // malloc(0) may return null, which would look like a failure.
    return std::malloc(size == 0 ? 1 : size);
}
} // namespace

void codectest::ResetLargestArray()
{
    g_largestArray = 0;
}

size_t codectest::LargestArray()
{
    return g_largestArray.load();
}

void* operator new[](size_t size)
{
    if (void* p = AllocateArray(size))
        return p;
    throw std::bad_alloc();
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return AllocateArray(size);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p, size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
