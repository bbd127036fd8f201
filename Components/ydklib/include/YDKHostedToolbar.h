// A window table's toolbar inside a child window. The table's toolbars dock
// on their top-level; inside a child the bar is a toolbar of the window
// factory's holding the table toolbar's items, read through a never-shown
// toolbar of the table (YWS_TOOLBAR_ITEM_SOURCE). GTK thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "YDKPtr.h"

class YGSBitmapImage;
class YWSWindow;

// One item of a table's toolbar; a separator has neither text nor picture.
struct YDK_TOOLBAR_ITEM
{
    uint16_t id = 0;
    std::wstring text;
    YDKPtr<YGSBitmapImage> image;
    bool separator = false;
    bool hasSubItems = false;
};

// The items of the table's toolbar of that name, in order, and the source
// toolbar that holds them (for their sub-items); false when the table has
// no such toolbar or there is no table.
bool YDKReadToolbarItems(const wchar_t* name, YWSWindow* top, std::vector<YDK_TOOLBAR_ITEM>* items,
                         YDKPtr<YWSWindow>& source);

// Appends the items to the bar: separators as separators, and an item's
// sub-items from the source (with the arrow that opens them when asked).
void YDKAddToolbarItems(YWSWindow* bar, const std::vector<YDK_TOOLBAR_ITEM>& items, YWSWindow* source,
                        bool dropDowns);

// A factory toolbar in the host (at 0, 0, with that style) holding every item
// of the table's toolbar; null, logged, when either cannot be made.
YDKPtr<YWSWindow> YDKCreateHostedToolbar(const wchar_t* name, uint32_t style, YWSWindow* top, YWSWindow* host);
