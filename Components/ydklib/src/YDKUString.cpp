#include <glibmm/ustring.h>

#include "YDKGlobals.h"
#include "YDKString.h"

void YDKToUString(const wchar_t* text, Glib::ustring& target)
{
    if (text == nullptr)
        return;
    YOSSystem* system = g_oSystem.Get();
    if (system == nullptr)
        return;
    size_t length = 0;
    while (text[length] != 0)
        ++length;
    // Four bytes hold any character of the result.
    char* bytes = new char[length * 4 + 1];
    bytes[0] = 0;
    system->WideToUTF8(bytes, text);
    target = bytes;
    delete[] bytes;
}

void YDKFromUString(const Glib::ustring& source, YOSString* target)
{
    YOSSystem* system = g_oSystem.Get();
    if (target == nullptr || system == nullptr)
        return;
    const char* bytes = source.c_str();
    wchar_t* wide = new wchar_t[source.bytes() + 1];
    wide[0] = 0;
    system->UTF8ToWide(wide, bytes);
    target->Assign(wide);
    delete[] wide;
}
