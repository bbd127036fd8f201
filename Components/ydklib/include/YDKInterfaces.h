// The elements of a core collection as holders of one interface.
#pragma once

#include <vector>

#include "YDKPtr.h"
#include "YOSObject.h"

// The elements that answer the interface, in the collection's order, each
// held once; empty for no collection.
template <class T> std::vector<YDKPtr<T>> YDKInterfacesOf(YOSCollection* collection, const YOSIID& id)
{
    std::vector<YDKPtr<T>> items;
    YDKPtr<YOSEnumeration> all;
    if (collection == nullptr || !collection->CreateEnumeration(&all) || all.IsNull())
        return items;
    while (all->HasMore())
    {
        YOSInterface* item = nullptr; // borrowed
        YDKPtr<T> typed;
        if (all->GetNext(&item) && item != nullptr && item->QueryInterface(id, reinterpret_cast<void**>(&typed)) &&
            !typed.IsNull())
            items.push_back(typed);
    }
    return items;
}
