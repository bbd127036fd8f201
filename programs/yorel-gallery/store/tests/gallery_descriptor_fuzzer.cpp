// Any bytes as an item descriptor in the gallery storage folder, read as a
// start reads it and, when it describes an item, written and read back.
// Nothing may crash or leak; a read item names plain files, has its folders
// (and, for content, its name and content file); what the store writes of
// it reads back the same; the descriptor file stays where it was.
#include <cstdint>
#include <cstdlib>

#include "FuzzCore.h"
#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YSAGalleryManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    yorelfuzz::FuzzCore& core = yorelfuzz::FuzzCore::Get("gallery-descriptor");
    static YSAGalleryManager* store = [] {
        g_pGalleryManager = new YSAGalleryManager();
        // Before the core goes (handlers run in reverse order).
        std::atexit([] { g_pGalleryManager->Release(); });
        return g_pGalleryManager;
    }();
    const std::wstring folder = store->GetGalleryStorageFolder();
    if (folder.empty())
        std::abort();
    core.WriteFile(".yorel/gallery/fuzz.xml", data, size);
    YDKPtr<YSAGalleryItem> item;
    if (!LoadItemDescriptor(L"fuzz.xml", folder.c_str(), &item))
        return 0;
    const bool folderItem = item->IsFolder();
    if (!item->HasPlainFileNames() || item->GetFolders().empty() ||
        (folderItem && (!item->GetContentFile().empty() || !item->GetPreviewFile().empty() ||
                        store->IsTopFolderPath(*item->GetFolders().begin()))) ||
        (!folderItem && (item->GetName().empty() || item->GetContentFile().empty())) ||
        item->GetDescriptorFile() != L"fuzz.xml")
        std::abort();

    YDKPtr<YOSIO> io;
    if (!g_oIOFactory->CreateFileIO(&io) || !io->Open((folder + L"again.xml").c_str(), YOS_IO_WRITE | YOS_IO_CREATE))
        std::abort();
    const bool written = item->WriteDescriptor(io, nullptr);
    io->Close();
    if (!written)
        return 0;
    YDKPtr<YSAGalleryItem> again;
    if (!LoadItemDescriptor(L"again.xml", folder.c_str(), &again) || again->GetType() != item->GetType() ||
        again->GetName() != item->GetName() || again->GetFolders() != item->GetFolders() ||
        again->GetKeywords() != item->GetKeywords() || again->GetSignatureText() != item->GetSignatureText() ||
        again->GetContentFile() != item->GetContentFile() || again->GetAttributes() != item->GetAttributes())
        std::abort();
    return 0;
}
