// Any bytes (each one character) as the text of an "XML" multimedia
// property: parsed, and written back as text when it parsed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "CanvasFuzzEnvironment.h"
#include "YDKPtr.h"
#include "YOMMediaProperties.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static canvasfuzz::Environment environment;
    std::wstring text;
    for (size_t i = 0; i < size; ++i)
        text += static_cast<wchar_t>(data[i]);
    YDKPtr<YOSString> string;
    g_oObjectFactory->CreateString(text.c_str(), &string);
    YDKPtr<YOSObject> value;
    if (SetPropertyValueFromString(L"XML", string, &value))
    {
        YDKPtr<YOSString> back;
        GetPropertyValueAsString(L"XML", value, &back);
    }
    return 0;
}
