/*
 * Turns loosely typed metadata values into a rectangle, a mark or a number. The Get functions
 * fetch a value by its key and hand it to the matching Read function, which checks kind and size
 * before it touches the content. A null object or a failed lookup becomes a null value, so absence
 * is handled in one place, the Read functions.
 */
#include "YSARegionMetadata.h"

#include <cmath>
#include <cstring>
#include <cwchar>

#include "YDKPtr.h"
#include "YOSObject.h"
#include "yom/YOMObjectModel.h"

namespace
{
YDKPtr<YOSData> MetadataBytes(YOSObject* value)
{
    YDKPtr<YOSData> data;
    if (value == nullptr || !value->QueryInterface(IID_YOSData, data.Receive()))
        return YDKPtr<YOSData>();
    return data;
}

YDKPtr<YOSObject> MetadataValue(YOMObject* object, const wchar_t* key)
{
    YDKPtr<YOSObject> value;
    if (object == nullptr || !object->GetMetadata(key, &value))
        return YDKPtr<YOSObject>();
    return value;
}
} // namespace

bool YSAReadHomeLocation(YOSObject* value, YOSRECT* out)
{
    YDKPtr<YOSData> data = MetadataBytes(value);
    float v[4];
    // The exact size is tested before the copy: 12 bytes would be read past their end, and 20
    // would be cut silently.
    if (data.IsNull() || data->GetSize() != sizeof(v) || data->GetData() == nullptr)
        return false;
    std::memcpy(v, data->GetData(), sizeof(v));
    // The result is written only after all four floats pass, so a refused value leaves the
    // caller's rectangle as it was.
    for (float f : v)
        if (!std::isfinite(f))
            return false;
    *out = YOSRECT{v[0], v[1], v[2], v[3]};
    return true;
}

bool YSAGetHomeLocation(YOMObject* object, YOSRECT* out)
{
    return YSAReadHomeLocation(MetadataValue(object, L"HOME_LOCATION"), out);
}

int32_t YSAReadValidation(YOSObject* value)
{
    YDKPtr<YOSData> data = MetadataBytes(value);
    if (data.IsNull() || data->GetSize() != 1 || data->GetData() == nullptr)
        return kYSAUnmarked;
    return data->GetData()[0] == 1 ? kYSAMarkedRight : kYSAMarkedWrong;
}

int32_t YSAGetValidation(YOMObject* object)
{
    return YSAReadValidation(MetadataValue(object, L"VALIDATION"));
}

bool YSAReadAnswerNumber(YOSObject* value, float* out)
{
    YDKPtr<YOSString> text;
    if (value == nullptr || !value->QueryInterface(IID_YOSString, text.Receive()) || text.IsNull() ||
        text->GetBuffer() == nullptr)
        return false;
    float number = 0;
    // Text after the number is ignored: "2.5x" gives 2.5, while "x2" converts nothing and leaves
    // the output untouched.
    if (std::swscanf(text->GetBuffer(), L"%f", &number) != 1)
        return false;
    *out = number;
    return true;
}
