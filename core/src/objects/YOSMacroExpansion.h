// Expansion of %NAME% macros through the core string tables; the resource
// factory provides it. Hands out a new string, or null.
#pragma once

#include "YOSObject.h"

void YOSExpandCoreMacros(const wchar_t* text, YOSString** out);
