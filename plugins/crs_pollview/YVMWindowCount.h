// The vote view windows' reference count: changed through the kit's thread
// exchange (atomically without one); they answer only YOSInterface.
#pragma once

#include "YDKFacilities.h"
#include "YOSInterface.h"

inline int32_t YVMCountUp(int32_t* count)
{
    return !g_oThreadExchange.IsNull() ? g_oThreadExchange->Increment(count)
                                       : __atomic_add_fetch(count, 1, __ATOMIC_ACQ_REL);
}

inline int32_t YVMCountDown(int32_t* count)
{
    return !g_oThreadExchange.IsNull() ? g_oThreadExchange->Decrement(count)
                                       : __atomic_sub_fetch(count, 1, __ATOMIC_ACQ_REL);
}

// The object itself for the id of YOSInterface, retained; false otherwise.
inline YOSBOOL YVMQueryOnlyInterface(YOSInterface* self, const YOSIID& id, void** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (!YOSIsEqualId(id, IID_YOSInterface))
        return 0;
    self->Retain();
    *out = self;
    return 1;
}
