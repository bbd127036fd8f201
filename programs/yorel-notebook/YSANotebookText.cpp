/*
 * Looks up texts and fills numbers into them; a failed lookup gives back the key and a failed fill
 * the raw format, so callers need no error path.
 */
#include "YSANotebookText.h"

#include <vector>

#include "YDKGlobals.h"
#include "YOSResource.h"

std::wstring YSAText(const wchar_t* key)
{
    if (key == nullptr)
        return std::wstring();
    const wchar_t* text = g_oStringTable.IsNull() ? nullptr : g_oStringTable->GetString(key);
    return text != nullptr ? std::wstring(text) : std::wstring(key);
}

std::wstring YSAFormatNumbers(const std::wstring& format, std::initializer_list<uint32_t> numbers)
{
    const std::vector<uint32_t> values(numbers);
    std::wstring out;
    size_t used = 0;
    for (size_t i = 0; i < format.size(); ++i)
    {
        if (format[i] != L'%')
        {
            out.push_back(format[i]);
            continue;
        }
        if (i + 1 >= format.size())
            return format;
        const wchar_t kind = format[i + 1];
        ++i;
        if (kind == L'%')
        {
            out.push_back(L'%');
            continue;
        }
        if ((kind != L'd' && kind != L'u' && kind != L'i') || used >= values.size())
            return format;
        // The same value prints by its conversion: 0xFFFFFFFF is 4294967295 under %u and -1 under
        // %d or %i.
        out += kind == L'u' ? std::to_wstring(values[used]) : std::to_wstring(static_cast<int32_t>(values[used]));
        ++used;
    }
    // Numbers left over also give the raw format, as with "%d" and two numbers.
    return used == values.size() ? out : format;
}
