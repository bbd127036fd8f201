// Small text helpers of the system program's services.
#pragma once

#include <string>
#include <vector>

#include "YOSTypes.h"

// The system program's own resource archive.
constexpr wchar_t kYOSAppletArchive[] = L"app_applet.yrf";

class YOSList;
class YOSObjectFactory;
class YOSString;
class YOSStringTable;

// What "yorel-tray --help" prints: the command words that reach the tray
// menu's entries and the settings where no notification area shows the
// tray's icon.
const char* YOSTrayUsage();

// The text without leading and trailing wide white space.
std::wstring YOSTrimWide(const std::wstring& text);

// The text of a core string; empty for null.
std::wstring YOSStringText(YOSString* text);

// The text of a key in a string table; empty without the table or the key.
std::wstring YOSTableText(YOSStringTable* table, const wchar_t* key);

// The format with its one "%ls" replaced by the value and each "%%" by
// "%", cut to `limit` characters. A format that holds any other conversion,
// or not exactly one "%ls", is no format for one text: false, out untouched.
bool YOSFormatOneText(const std::wstring& format, const std::wstring& value, size_t limit, std::wstring* out);

// A new list of the names as core strings; false, *out null, when the
// factory makes no list.
YOSBOOL YOSCreateNameList(YOSObjectFactory* objects, const std::vector<std::wstring>& names, YOSList** out);

// The keys of a map, in its order.
template <class Map> std::vector<std::wstring> YOSKeysOf(const Map& map)
{
    std::vector<std::wstring> keys;
    keys.reserve(map.size());
    for (const auto& entry : map)
        keys.push_back(entry.first);
    return keys;
}
