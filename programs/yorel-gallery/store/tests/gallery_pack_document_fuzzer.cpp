// Any bytes as a pack document of an extracted gallery pack, read as a
// user's import reads it (its placeholders below a pack folder). Nothing
// may crash or leak; every item the store takes names plain files in the
// gallery storage folder, is filed somewhere and, for content, has the
// signature of its content file; nothing is written outside the store's
// folders.
#include <ftw.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>

#include "FuzzCore.h"
#include "YDKPlatform.h"
#include "YSAGalleryManager.h"

namespace
{
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    yorelfuzz::FuzzCore& core = yorelfuzz::FuzzCore::Get("gallery-pack-document");
    const std::string pack = core.Folder() + "/pack";
    ::nftw(pack.c_str(), &RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    ::mkdir(pack.c_str(), 0755);
    core.WriteFile("pack/0.xml", data, size);
    core.WriteFile("pack/0.ink", "content", 7);
    core.WriteFile("pack/0.png", "preview", 7);
    // A store of its own each time: what one input added never meets the next.
    g_pGalleryManager = new YSAGalleryManager();
    g_pGalleryManager->AddTopFolders();
    const std::wstring storage = g_pGalleryManager->GetGalleryStorageFolder();
    if (storage.empty())
        std::abort();
    const std::wstring document = YDKFromUTF8((pack + "/0.xml").c_str());
    g_pGalleryManager->_ImportPackFile(document, g_pGalleryManager->GetGalleryFolderPath(), L"\\Imports\\fuzz Pack",
                                       false);
    YSAGalleryItemList items;
    g_pGalleryManager->GetAllItems(items);
    for (const YDKPtr<YSAGalleryItem>& item : items)
    {
        if (item->IsFixed())
            continue;
        if (!item->HasPlainFileNames() || item->GetStorageFolder() != storage || item->GetFolders().empty())
            std::abort();
        YSA_ITEM_SIGNATURE claimed = item->GetSignature();
        if (!item->IsFolder() && (!item->ComputeSignature() || !(claimed == item->GetSignature())))
            std::abort();
    }
    g_pGalleryManager->Release();
    g_pGalleryManager = nullptr;
    ::nftw((core.Folder() + "/.yorel/gallery").c_str(), &RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    ::nftw((core.Folder() + "/.yorel/app_gallery").c_str(), &RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    return 0;
}
