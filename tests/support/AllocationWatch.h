// The largest single allocation the process makes while a watch is open,
// through the address sanitizer's allocation hooks: a decoder that sets
// gigabytes aside without touching them shows here, not in the resident
// size. Without the sanitizer nothing is seen (Available() is false).
#pragma once

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(YOREL_ASAN_RUNTIME)
#define YOREL_ALLOCATION_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define YOREL_ALLOCATION_HOOKS 1
#endif
#endif

#if defined(YOREL_ALLOCATION_HOOKS)
// The sanitizer runtime's own declaration (GCC ships no header for it).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onAllocation)(const volatile void*, size_t),
                                                         void (*onFree)(const volatile void*));
#endif

namespace yoreltest
{
class AllocationWatch
{
public:
    AllocationWatch()
    {
        Install();
        Largest().store(0);
        Open().fetch_add(1);
    }
    ~AllocationWatch() { Open().fetch_sub(1); }
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;

    size_t LargestBytes() const { return Largest().load(); }
    static bool Available()
    {
#if defined(YOREL_ALLOCATION_HOOKS)
        return true;
#else
        return false;
#endif
    }

private:
    static std::atomic<size_t>& Largest()
    {
        static std::atomic<size_t> largest{0};
        return largest;
    }
    static std::atomic<int>& Open()
    {
        static std::atomic<int> open{0};
        return open;
    }
    static void OnAllocation(const volatile void*, size_t size)
    {
        if (Open().load(std::memory_order_relaxed) == 0)
            return;
        size_t seen = Largest().load(std::memory_order_relaxed);
        while (size > seen && !Largest().compare_exchange_weak(seen, size))
        {
        }
    }
    static void OnFree(const volatile void*) {}
    // Hooks cannot be taken back: installed once, idle while no watch is open.
    static void Install()
    {
#if defined(YOREL_ALLOCATION_HOOKS)
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(&OnAllocation, &OnFree) != 0;
        (void)installed;
#endif
    }
};
} // namespace yoreltest
