// Small helpers the student and class windows share.
#pragma once

#include <cstdint>
#include <string>

#include "YDKGlobals.h"
#include "YDKServices.h"
#include "YOSInterface.h"

namespace yvmwindows
{
inline const wchar_t* ModuleText(const wchar_t* key)
{
    const wchar_t* text = YDKGetModuleString(key);
    return text != nullptr ? text : key;
}

inline std::wstring Text(YOSString* string)
{
    return string != nullptr && string->GetBuffer() != nullptr ? std::wstring(string->GetBuffer()) : std::wstring();
}

inline YOSSIZE SystemSize(uint32_t kind)
{
    YOSSIZE size{0, 0};
    if (!g_oWindowSystem.IsNull())
        g_oWindowSystem->GetSystemSize(kind, &size);
    return size;
}

// Centres the window on the monitor it is on.
void CenterOnMonitor(YWSWindow* window);

// The text's unwrapped size in the default font.
void MeasureDefaultText(const wchar_t* text, float size, float* width, float* height);
} // namespace yvmwindows
