// What the component manager's windows share: component texts made safe
// for a grid or a message box (they come from downloaded descriptors), the
// short version text, the listing rule of the software update page, the
// module's texts and the items of the manager's lists.
#pragma once

#include <string>
#include <vector>

#include "YCMComponentManager.h"
#include "YDKPtr.h"
#include "YOSObject.h"

// Longest component title a window shows.
constexpr size_t YCM_TITLE_MAX = 256;
// The component the update page never lists.
constexpr wchar_t YCM_HIDDEN_COMPONENT[] = L"raz_ivuredazuzi";

// The text without control characters (C0, DEL, C1), cut at `limit`.
std::wstring YCMCleanText(const std::wstring& text, size_t limit);
// The component's title, cleaned and cut at YCM_TITLE_MAX.
std::wstring YCMComponentTitle(YCMComponent* component);
std::wstring YCMComponentName(YCMComponent* component);
// "%d.%.2d" of the first two version words: "6.02" for 6,2,...
std::wstring YCMShortVersionText(const YCMVersion& version);
// A group (its build for this system bundles others) that is not hidden.
bool YCMIsListable(YCMComponent* component);
// The module string, empty when the table lacks it.
std::wstring YCMModuleText(const wchar_t* key);
// The macro's value ("%CANCEL%"), the macro itself when it has none.
std::wstring YCMMacroText(const wchar_t* macro);
// Each "%ls" of the text replaced by the next argument, in order (texts of
// the string table are never handed to printf).
std::wstring YCMFillText(const std::wstring& text, const std::vector<std::wstring>& arguments);
// A name that stays in its folder: not empty, no "/" or "\\", no "..".
bool YCMIsPlainFileName(const std::wstring& name);
std::wstring YCMStringText(YOSString* text);

// The list's items as T (the lists the manager hands out hold T), emptying it.
template <class T> std::vector<YDKPtr<T>> YCMTakeItems(YOSList* list)
{
    std::vector<YDKPtr<T>> items;
    YOSInterface* element = nullptr;
    while (list != nullptr && list->PopHead(&element))
    {
        if (element != nullptr)
        {
            YDKPtr<T> item;
            item.Attach(static_cast<T*>(element));
            items.push_back(item);
        }
    }
    return items;
}
