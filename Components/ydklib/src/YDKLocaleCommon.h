// What the three locale wrappers share: the locale they serve and how the
// creation functions hand them out.
#pragma once

#include <string>

#include "YDKLocale.h"

// The given locale, or the system's when none is given.
std::wstring YDKLocaleOrSystem(YOSSystem* system, const wchar_t* locale);

// Hands out a new wrapper, or releases it and answers 0 when the root it was
// made from lacked a service.
template <class Wrapper, class Out> YOSBOOL YDKLocaleHandOut(Wrapper* wrapper, Out** out)
{
    if (!wrapper->IsReady())
    {
        wrapper->Release();
        return 0;
    }
    *out = wrapper;
    return 1;
}
