// Taking a reference only while an object is still alive: for objects whose
// raw pointer another thread may hold while their last reference goes.
#pragma once

#include <cstdint>

// Adds one to a count that is not 0 and answers true; answers false, and
// changes nothing, once the count has reached 0 (the object is going).
inline bool YOSTryRetainCount(int32_t* count)
{
    int32_t seen = __atomic_load_n(count, __ATOMIC_ACQUIRE);
    while (seen > 0)
    {
        if (__atomic_compare_exchange_n(count, &seen, seen + 1, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
            return true;
    }
    return false;
}
