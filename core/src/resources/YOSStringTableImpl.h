// The "STRINGTABLE" of a resource archive: texts by key, read-only once built.
#pragma once

#include <map>
#include <string>

#include "YOSCoreGlobals.h"
#include "YOSResource.h"

class YOSResourceFactoryImpl;

class YOSStringTableImpl final : public YOSStringTable
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL GetPropertyName(YOSString** out) override;
    const wchar_t* GetString(const wchar_t* key) override;

    // Builds the table from the resource's index document, expanding the
    // macros of each text through the factory. Null when the document has
    // no usable STRINGTABLE: a STRING without NAME or without content voids
    // the whole table.
    static YOSStringTableImpl* Build(YOSResource* resource, YOSResourceFactoryImpl* macros);

private:
    YOSStringTableImpl() = default;

    // Keys compare exactly; the first STRING of a key wins.
    std::map<std::wstring, std::wstring> m_strings;
};
