#include "YOSCoreGlobals.h"

YOSServiceHolder<YOSDebug> g_pYOSDebug;
YOSServiceHolder<YOSThreadExchange> g_pYOSThreadExchange;

int32_t YOSAtomicIncrement(int32_t* value)
{
    if (YOSThreadExchange* exchange = g_pYOSThreadExchange.Get())
        return exchange->Increment(value);
    return __atomic_add_fetch(value, 1, __ATOMIC_ACQ_REL);
}

int32_t YOSAtomicDecrement(int32_t* value)
{
    if (YOSThreadExchange* exchange = g_pYOSThreadExchange.Get())
        return exchange->Decrement(value);
    return __atomic_sub_fetch(value, 1, __ATOMIC_ACQ_REL);
}
