// Lookups in the tables of the library's resource archive. The string table
// is taken when the archive opens (YDKGetModuleString, YDKServices.h); the
// image, window and audio tables when their facility loads (YDKFacilities.h).
// A table the archive lacks stays null, and lookups on it fail quietly.
#pragma once

#include "YDKFacilities.h"
#include "YDKServices.h"

template <class Lookup> struct YDKTableLookupTraits;
template <class Table, class Item> struct YDKTableLookupTraits<YOSBOOL (Table::*)(const wchar_t*, Item**)>
{
    using TableType = Table;
    using ItemType = Item;
};

// The item of a key through the table's key lookup, for example
// YDKGetTableItem<&YMSAudioClipTable::GetClip>(key, g_pAudioClipTable, &clip).
// True when an item came back; a null table (or key) clears `out` and
// answers false. Whatever the lookup leaves in `out` belongs to the caller.
template <auto Lookup>
bool YDKGetTableItem(const wchar_t* key, typename YDKTableLookupTraits<decltype(Lookup)>::TableType* table,
                     typename YDKTableLookupTraits<decltype(Lookup)>::ItemType** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    if (table == nullptr || key == nullptr)
        return false;
    return (table->*Lookup)(key, out) != 0 && *out != nullptr;
}

// The clip of a key in the library's audio table.
bool YDKGetAudioClip(const wchar_t* key, YMSAudioClip** out);
