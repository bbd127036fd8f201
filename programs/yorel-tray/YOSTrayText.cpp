/*
 * Turns texts from core objects, string tables and resource formats into plain wide strings, and
 * lists of names into core lists. The functions keep no state and do not call one another, so they
 * may be used in any order. Absent input gives an empty string in the readers, while the list
 * maker and the formatter report failure through their result.
 */
#include "YOSTrayText.h"

#include <cwctype>

#include "YDKPtr.h"
#include "YOSObject.h"
#include "YOSResource.h"

// Text of nothing but white space moves begin up to end, so the second loop does not run and the
// result is empty. What counts as white space follows the C locale in force.
std::wstring YOSTrimWide(const std::wstring& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::iswspace(static_cast<wint_t>(text[begin])))
        ++begin;
    while (end > begin && std::iswspace(static_cast<wint_t>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

YOSBOOL YOSCreateNameList(YOSObjectFactory* objects, const std::vector<std::wstring>& names, YOSList** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    // The result is already null here, so a missing factory leaves the caller no stale pointer. An
    // empty vector still succeeds, with an empty list.
    if (objects == nullptr || !objects->CreateList(out) || *out == nullptr)
        return 0;
    for (const std::wstring& text : names)
    {
        YDKPtr<YOSString> name;
        if (objects->CreateString(text.c_str(), &name))
            (*out)->AddTail(name);
    }
    return 1;
}

std::wstring YOSStringText(YOSString* text)
{
    // Building a std::wstring from a null pointer is undefined, so the buffer is tested as well as
    // the object.
    return text != nullptr && text->GetBuffer() != nullptr ? std::wstring(text->GetBuffer()) : std::wstring();
}

std::wstring YOSTableText(YOSStringTable* table, const wchar_t* key)
{
    const wchar_t* text = table != nullptr ? table->GetString(key) : nullptr;
    // A missing key and an empty entry look the same to the caller.
    return text != nullptr ? std::wstring(text) : std::wstring();
}

bool YOSFormatOneText(const std::wstring& format, const std::wstring& value, size_t limit, std::wstring* out)
{
    // Formats come from resource archives: they are filled here rather than
    // handed to printf, so that no text can make it read what is not there.
    std::wstring result;
    int values = 0;
    for (size_t i = 0; i < format.size(); ++i)
    {
        if (format[i] != L'%')
        {
            result.push_back(format[i]);
            continue;
        }
        if (format.compare(i, 2, L"%%") == 0)
        {
            result.push_back(L'%');
            ++i;
        }
        else if (format.compare(i, 3, L"%ls") == 0)
        {
            // The value goes straight to the result and is never scanned, so a percent sign in it
            // stays as it is. For example, "%ls: 100%%" with "50%" gives "50%: 100%".
            result += value;
            ++values;
            i += 2;
        }
        else
        {
            // A lone "%" at the end of the format lands here too, since compare stops at the end
            // of the text.
            return false;
        }
    }
    if (values != 1)
        return false;
    if (result.size() > limit)
        result.resize(limit);
    *out = result;
    return true;
}

const char* YOSTrayUsage()
{
    // The single quotes in the examples keep the shell from taking the angle brackets and double
    // quotes for itself.
    return "Usage: yorel-tray [COMMAND WORD]\n"
           "\n"
           "The system program of the suite: it hosts the message bus that the other\n"
           "programs talk over and shows its menu behind an icon in the desktop's\n"
           "notification area. Where no notification area shows the icon (a desktop\n"
           "without a panel, a plain X server), these command words do what the menu\n"
           "and the vote toolbar do. A yorel-tray started with a word hands it to the\n"
           "running one and ends; when none runs, it becomes the system program and\n"
           "does what the word says:\n"
           "\n"
           "  the settings window   yorel-tray '<COMMAND NAME=\"YOS_SHOW_SETTINGS\"/>'\n"
           "  the gradebook         yorel-tray '<COMMAND NAME=\"YOS_APPLICATION\" SYSNAME=\"bus:gradebook\"/>'\n"
           "  the notebook          yorel-tray '<COMMAND NAME=\"YOS_APPLICATION\" SYSNAME=\"bus:notebook\"/>'\n"
           "  the toolbox           yorel-tray '<COMMAND NAME=\"YOS_APPLICATION\" SYSNAME=\"bus:tools\"/>'\n"
           "  the spotlight         yorel-tray '<COMMAND NAME=\"YOS_APPLICATION\" SYSNAME=\"bus:spotlight\"/>'\n"
           "  the screen shade      yorel-tray '<COMMAND NAME=\"YOS_APPLICATION\" SYSNAME=\"bus:reveal\"/>'\n"
           "  the class window      yorel-tray '<COMMAND NAME=\"YVM_ATTENDANCE\"/>'\n"
           "  a settings page       yorel-tray '<SETTINGS LANGUAGE_DIALOG>'\n"
           "  the end of the suite  yorel-tray '<COMMAND NAME=\"YOS_SHUTDOWN\"/>'\n"
           "\n"
           "The toolbox's Applications button lists the same programs.\n";
}
