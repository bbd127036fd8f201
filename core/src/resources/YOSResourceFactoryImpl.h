#pragma once

#include "YOSResource.h"
#include "YOSCoreGlobals.h"

class YOSStringTable;
class YOSString;

class YOSResourceFactoryImpl final : public YOSResourceFactory, public YOSResourcePropertyManager
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL OpenResource(const wchar_t* archive, const wchar_t* indexEntry, YOSResource** out) override;
    void SetOEMStringTable(YOSStringTable* table);
    void SetCommonStringTable(YOSStringTable* table);
    YOSBOOL LoadString(const wchar_t* text, YOSString** out);
};
