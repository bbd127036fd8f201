// The vote view windows' reference count: changed through the kit's thread
// exchange (atomically without one); they answer only YOSInterface
// (YDKQueryInterfaceOnly).
#pragma once

#include "YDKFacilities.h"
#include "YDKCounted.h"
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
