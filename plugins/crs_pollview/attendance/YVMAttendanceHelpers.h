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

inline int32_t CountUp(int32_t* count)
{
    return !g_oThreadExchange.IsNull() ? g_oThreadExchange->Increment(count)
                                       : __atomic_add_fetch(count, 1, __ATOMIC_ACQ_REL);
}

inline int32_t CountDown(int32_t* count)
{
    return !g_oThreadExchange.IsNull() ? g_oThreadExchange->Decrement(count)
                                       : __atomic_sub_fetch(count, 1, __ATOMIC_ACQ_REL);
}

// QueryInterface of windows that answer only the base interface.
inline YOSBOOL AnswerBaseInterface(YOSInterface* self, const YOSIID& id, void** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (!YOSIsEqualId(id, IID_YOSInterface))
        return 0;
    self->Retain();
    *out = self;
    return 1;
}

// Centres the window on the monitor it is on.
void CenterOnMonitor(YWSWindow* window);

// The text's unwrapped size in the default font.
void MeasureDefaultText(const wchar_t* text, float size, float* width, float* height);
} // namespace yvmwindows
