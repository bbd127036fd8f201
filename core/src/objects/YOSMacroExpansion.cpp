#include "YOSMacroExpansion.h"

#include "YOSValueObjects.h"

// No core string tables are loaded in this process yet: the text stays as it is.
void YOSExpandCoreMacros(const wchar_t* text, YOSString** out)
{
    *out = new YOSStringImpl(text != nullptr ? text : L"");
}
