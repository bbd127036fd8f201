/*
 * Builds a toolbar inside a host window from a named toolbar definition. The definition is first
 * created as an item-source toolbar and read into a plain list, then a second, visible toolbar is
 * created and filled from that list. The source toolbar has to stay alive until filling ends,
 * because submenus are copied straight from it and not from the list.
 */
#include "YDKHostedToolbar.h"

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKLog.h"
#include "yws/YWSWindowSystem.h"

bool YDKReadToolbarItems(const wchar_t* name, YWSWindow* top, std::vector<YDK_TOOLBAR_ITEM>* items,
                         YDKPtr<YWSWindow>& source)
{
    YDKPtr<YWSWindow> bar;
    // The list is cleared only after these checks, so a failed read leaves the caller's items and
    // source as they were.
    if (items == nullptr || g_oWindowTable.IsNull() ||
        !g_oWindowTable->CreateToolbar(name, YWS_TOOLBAR_ITEM_SOURCE, 0, 0, top, &bar) || bar.IsNull())
        return false;
    items->clear();
    const uint32_t count = bar->GetSubItemCount(YWS_ID_ROOT);
    for (uint32_t i = 0; i < count; ++i)
    {
        YDK_TOOLBAR_ITEM item;
        item.id = bar->GetSubItemId(YWS_ID_ROOT, i);
        YDKPtr<YOSString> text;
        bar->GetItemImage(item.id, &item.image);
        if (bar->GetItemText(item.id, &text) && !text.IsNull() && text->GetBuffer() != nullptr)
            item.text = text->GetBuffer();
        // An item with neither text nor image counts as a separator; one with only an image stays
        // a button.
        item.separator = item.text.empty() && item.image.IsNull();
        item.hasSubItems = bar->GetSubItemCount(item.id) > 0;
        items->push_back(std::move(item));
    }
    source = bar;
    return true;
}

void YDKAddToolbarItems(YWSWindow* bar, const std::vector<YDK_TOOLBAR_ITEM>& items, YWSWindow* source,
                        bool dropDowns)
{
    if (bar == nullptr)
        return;
    for (const YDK_TOOLBAR_ITEM& item : items)
    {
        if (item.separator)
        {
            bar->AddItem(YWS_ID_NONE, nullptr, nullptr);
            continue;
        }
        bar->AddItem(item.id, item.text.c_str(), item.image);
        if (item.hasSubItems && source != nullptr)
        {
            // The same id names the item in both toolbars, since ids are carried over unchanged.
            bar->CopySubItems(item.id, source, item.id);
            if (dropDowns)
                bar->SetItemDropDown(item.id, 1);
        }
    }
}

YDKPtr<YWSWindow> YDKCreateHostedToolbar(const wchar_t* name, uint32_t style, YWSWindow* top, YWSWindow* host)
{
    std::vector<YDK_TOOLBAR_ITEM> items;
    YDKPtr<YWSWindow> source, bar;
    if (host == nullptr || g_oWindowFactory.IsNull() || !YDKReadToolbarItems(name, top, &items, source) ||
        !g_oWindowFactory->CreateToolbar(name, style, 0, 0, host, &bar) || bar.IsNull())
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The toolbar %ls cannot be made", name != nullptr ? name : L"");
        // Callers recognise failure by the null pointer returned.
        bar.Release();
        return bar;
    }
    YDKAddToolbarItems(bar, items, source, true);
    return bar;
}
