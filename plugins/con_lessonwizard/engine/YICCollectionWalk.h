// Walks over the core collections that the engine's classes hand each other:
// each element in order, or the elements that are of one interface, held.
#pragma once

#include <vector>

#include "YDKGlobals.h"
#include "YDKPtr.h"

template <class F> void YICForEachElement(YOSCollection* collection, F f)
{
    YDKPtr<YOSEnumeration> walk;
    if (collection == nullptr || !collection->CreateEnumeration(&walk) || walk.IsNull())
        return;
    while (walk->HasMore())
    {
        YOSInterface* element = nullptr;
        walk->GetNext(&element);
        f(element);
    }
}

// The elements that answer T's id, retained, in order; others are skipped.
template <class T> std::vector<YDKPtr<T>> YICElementsAs(YOSCollection* collection)
{
    std::vector<YDKPtr<T>> elements;
    YICForEachElement(collection, [&](YOSInterface* element) {
        YDKPtr<T> typed;
        if (element != nullptr && element->QueryInterface(YOSIdOf<T>(), typed.Receive()))
            elements.push_back(typed);
    });
    return elements;
}

// Every element, retained, in order.
inline std::vector<YDKPtr<YOSInterface>> YICElements(YOSCollection* collection)
{
    std::vector<YDKPtr<YOSInterface>> elements;
    YICForEachElement(collection, [&](YOSInterface* element) { elements.push_back(YDKPtr<YOSInterface>(element)); });
    return elements;
}

// A new empty list; null when the object factory makes none.
inline YDKPtr<YOSList> YICNewList()
{
    YDKPtr<YOSList> list;
    if (!g_oObjectFactory.IsNull())
        g_oObjectFactory->CreateList(&list);
    return list;
}

// A new empty array; null when the object factory makes none.
inline YDKPtr<YOSArray> YICNewArray()
{
    YDKPtr<YOSArray> array;
    if (!g_oObjectFactory.IsNull())
        g_oObjectFactory->CreateArray(&array);
    return array;
}
