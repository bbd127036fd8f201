// Lists of model objects as the object view's helpers walk them.
#pragma once

#include <string>
#include <vector>

#include "YDKGlobals.h"
#include "YDKPtr.h"
#include "YOSObject.h"
#include "yom/YOMObjectModel.h"

// Every item of a collection in its order, retained.
inline std::vector<YDKPtr<YOSInterface>> YOMItemsOf(YOSCollection* collection)
{
    std::vector<YDKPtr<YOSInterface>> items;
    YDKPtr<YOSEnumeration> each;
    if (collection == nullptr || !collection->CreateEnumeration(&each) || each.IsNull())
        return items;
    while (each->HasMore())
    {
        // Collections hand out their elements without a reference.
        YOSInterface* item = nullptr;
        if (each->GetNext(&item) && item != nullptr)
            items.push_back(YDKPtr<YOSInterface>(item));
    }
    return items;
}

// The model objects of a collection in its order (other items are skipped).
inline std::vector<YDKPtr<YOMObject>> YOMObjectsOf(YOSCollection* collection)
{
    std::vector<YDKPtr<YOMObject>> objects;
    for (const YDKPtr<YOSInterface>& item : YOMItemsOf(collection))
    {
        YDKPtr<YOMObject> object;
        if (item->QueryInterface(IID_YOMObject, object.Receive()) && !object.IsNull())
            objects.push_back(object);
    }
    return objects;
}

inline std::vector<YDKPtr<YOMObject>> YOMChildrenOf(YOMObject* object)
{
    std::vector<YDKPtr<YOMObject>> children;
    const uint32_t count = object != nullptr ? object->GetChildCount() : 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        YDKPtr<YOMObject> child;
        if (object->GetChild(i, &child) && !child.IsNull())
            children.push_back(child);
    }
    return children;
}

inline YDKPtr<YOSList> YOMNewList()
{
    YDKPtr<YOSList> list;
    if (!g_oObjectFactory.IsNull())
        g_oObjectFactory->CreateList(&list);
    return list;
}

inline YDKPtr<YOSList> YOMListOf(const std::vector<YDKPtr<YOMObject>>& objects)
{
    YDKPtr<YOSList> list = YOMNewList();
    if (!list.IsNull())
        for (const YDKPtr<YOMObject>& object : objects)
            list->AddTail(object);
    return list;
}

// Appends to the list, made on first use.
inline void YOMAppendTo(YOSList** list, YOMObject* object)
{
    if (*list == nullptr)
        *list = YOMNewList().Detach();
    if (*list != nullptr)
        (*list)->AddTail(object);
}

// The object behind an interface pointer of the model, or null.
template <class T> YDKPtr<T> YOMAs(YOSInterface* object)
{
    YDKPtr<T> result;
    if (object != nullptr)
        object->QueryInterface(YOSIdOf<T>(), result.Receive());
    return result;
}

// The object's metadata keys in the order they were first set.
inline std::vector<YDKPtr<YOSString>> YOMMetadataKeysOf(YOMObject* object)
{
    std::vector<YDKPtr<YOSString>> keys;
    YDKPtr<YOSList> list;
    if (object == nullptr || !object->GetMetadataKeys(&list) || list.IsNull())
        return keys;
    for (const YDKPtr<YOSInterface>& item : YOMItemsOf(list))
    {
        YDKPtr<YOSString> key = YOMAs<YOSString>(item);
        if (!key.IsNull() && key->GetBuffer() != nullptr)
            keys.push_back(key);
    }
    return keys;
}

// The text of a string metadata entry; empty when the key is missing or
// holds no string.
inline std::wstring YOMMetadataText(YOMObject* object, const wchar_t* key)
{
    YDKPtr<YOSObject> value;
    if (object == nullptr || !object->GetMetadata(key, &value) || value.IsNull())
        return std::wstring();
    YDKPtr<YOSString> text = YOMAs<YOSString>(value);
    return text.IsNull() || text->GetBuffer() == nullptr ? std::wstring() : std::wstring(text->GetBuffer());
}
