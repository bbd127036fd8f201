// The base of a serializer that only reads: it says so to the document
// files (capabilities 1, flags 0xC00) and refuses every Save.
#pragma once

#include "YDKCounted.h"
#include "yom/YOMObjectModel.h"

class YOMImportSerializer : public YDKCounted<YOMSerializer>
{
public:
    // The YOMSerializer and YOSInterface ids.
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YOMSerializer>(this, id, out);
    }
    uint32_t GetCapabilities() override { return 1; }
    uint32_t GetFlags(uint32_t) override { return 0xC00; }
    // YOM_SERIALIZER_NOT_SUPPORTED: nothing is written.
    uint32_t Save(YOSList*, const wchar_t*, float, float, YOSInterface*, YOMProgressReceiver*, uint32_t) override
    {
        return YOM_SERIALIZER_NOT_SUPPORTED;
    }
};
