// Any bytes as the store's index file "gallery.dat", read by a start whose
// descriptor count is the count the bytes give. Nothing may crash or leak,
// and every item the store takes names plain files, has a known type and
// is no top folder.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "FuzzCore.h"
#include "YSAGalleryManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    yorelfuzz::FuzzCore& core = yorelfuzz::FuzzCore::Get("gallery-index");
    const std::string folder = core.Folder() + "/.yorel/app_gallery";
    ::mkdir((core.Folder() + "/.yorel").c_str(), 0755);
    ::mkdir(folder.c_str(), 0755);
    core.WriteFile(".yorel/app_gallery/gallery.dat", data, size);
    // The count after the header string, when the bytes reach it.
    uint32_t expected = 0;
    uint32_t header = 0;
    if (size >= 4)
        std::memcpy(&header, data, 4);
    if (header < (1u << 20) && size >= 8 + 4 * static_cast<size_t>(header))
        std::memcpy(&expected, data + 4 + 4 * static_cast<size_t>(header), 4);

    // One store for every input, emptied after each: its exit writes the
    // index file whole, which costs a sync.
    static YSAGalleryManager* store = [] {
        g_pGalleryManager = new YSAGalleryManager();
        // Before the core goes (handlers run in reverse order).
        std::atexit([] { g_pGalleryManager->Release(); });
        return g_pGalleryManager;
    }();
    store->_LoadIndex(expected);
    YSAGalleryItemList items;
    store->GetAllItems(items);
    for (const YDKPtr<YSAGalleryItem>& item : items)
    {
        if (item->IsFixed())
            continue;
        if (!item->HasPlainFileNames() || item->GetType() < YSA_ITEM_FOLDER || item->GetType() > YSA_ITEM_GROUP_WORK ||
            (item->IsFolder() && (item->GetFolders().empty() || store->IsTopFolderPath(*item->GetFolders().begin()))))
            std::abort();
    }
    for (const YDKPtr<YSAGalleryItem>& item : items)
        store->RemoveItem(item, false, true);
    return 0;
}
