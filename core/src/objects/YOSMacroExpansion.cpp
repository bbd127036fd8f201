#include "YOSMacroExpansion.h"

#include "YOSResourceFactoryImpl.h"
#include "YOSValueObjects.h"

void YOSExpandCoreMacros(const wchar_t* text, YOSString** out)
{
    *out = nullptr;
    if (YOSResourceFactoryImpl* resources = g_pYOSResourceFactory.Get())
    {
        resources->LoadString(text, out);
        return;
    }
    // Without a resource factory there are no core tables: the text stays.
    *out = new YOSStringImpl(text != nullptr ? text : L"");
}
