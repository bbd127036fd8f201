// Walking the core's lists.
#pragma once

#include "YDKPtr.h"
#include "YOSObject.h"

// Calls `call` with every element of the list (not retained) as T.
template <class T, class Call> void ForEach(YOSList* list, Call call)
{
    YDKPtr<YOSEnumeration> items;
    if (list == nullptr || !list->CreateEnumeration(&items) || items.IsNull())
        return;
    while (items->HasMore())
    {
        YOSInterface* item = nullptr;
        items->GetNext(&item);
        if (item != nullptr)
            call(static_cast<T*>(item));
    }
}
