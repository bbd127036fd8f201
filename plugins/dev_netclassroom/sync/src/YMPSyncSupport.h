// Small helpers both halves of the synchronizer share.
#pragma once

#include <string>

#include "YDKPlatform.h"
#include "YDKPtr.h"
#include "YOSObject.h"
#include "yom/YOMObjectModel.h"

// The object's id text in UTF-8; empty when it has none.
inline std::string YMPSyncIdText(YOMObject* object)
{
    YDKPtr<YOSString> text;
    if (object == nullptr || !object->GetIdText(&text) || text.IsNull() || text->GetBuffer() == nullptr)
        return std::string();
    return YDKToUTF8(text->GetBuffer());
}
