// What every row object needs of the open gradebook: its lock, its typed
// column access, and new core lists and arrays.
#pragma once

#include "YDKDatabase.h"
#include "YDKGlobals.h"
#include "YDKLog.h"
#include "YVMDatabaseImpl.h"
#include "YVMModel.h"

inline YOSThreadSync* YVMDatabaseLock()
{
    return g_pYVMDatabase != nullptr ? g_pYVMDatabase->GetLock() : nullptr;
}

inline YDKDatabaseRecord* YVMRecord()
{
    return g_pYVMDatabase != nullptr ? &g_pYVMDatabase->Record() : nullptr;
}

inline bool YVMNewList(YOSList** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    return !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateList(out) && *out != nullptr;
}

inline bool YVMNewArray(YOSArray** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    return !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateArray(out) && *out != nullptr;
}
