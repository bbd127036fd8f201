// Any bytes as the catalog document at the root of an older generation's
// pack, whose folders "a" and "a/b" hold catalogs that point back up and
// into each other. Nothing may crash or leak, the reading ends (a folder is
// read once, nesting is bounded), and no folder outside the pack is read:
// the document beside it would file a folder of a name no seed holds.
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

const char kInner[] = "<CATALOG VERSION=\"2,0\"><SECTION NAME=\"Up\" LOCATION=\"..\"/>"
                      "<SECTION NAME=\"Down\" LOCATION=\"b\"/><COLLECTION NAME=\"C\" LOCATION=\".\"/>"
                      "<PICTURE NAME=\"P\" LOCATION=\"p.ink\"/></CATALOG>";
const char kDeepest[] = "<CATALOG VERSION=\"1\"><SECTION NAME=\"Root\" LOCATION=\"../..\"/>"
                        "<SECTION NAME=\"Out\" LOCATION=\"../../../outside\"/></CATALOG>";
const char kOutside[] = "<GALLERY VERSION=\"3,0\"><FOLDER><FOLDERS><FOLDER>[GALLERY]\\Outside-7f3a9c</FOLDER>"
                        "</FOLDERS></FOLDER></GALLERY>";
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    yorelfuzz::FuzzCore& core = yorelfuzz::FuzzCore::Get("gallery-catalog");
    const std::string pack = core.Folder() + "/pack";
    ::nftw(pack.c_str(), &RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    ::mkdir(pack.c_str(), 0755);
    ::mkdir((pack + "/a").c_str(), 0755);
    ::mkdir((pack + "/a/b").c_str(), 0755);
    // A catalog beside the pack that no location may reach.
    ::mkdir((core.Folder() + "/outside").c_str(), 0755);
    core.WriteFile("outside/index.xml", kOutside, sizeof(kOutside) - 1);
    core.WriteFile("pack/index.xml", data, size);
    core.WriteFile("pack/a/index.xml", kInner, sizeof(kInner) - 1);
    core.WriteFile("pack/a/b/index.xml", kDeepest, sizeof(kDeepest) - 1);
    g_pGalleryManager = new YSAGalleryManager();
    g_pGalleryManager->AddTopFolders();
    g_pGalleryManager->_ImportPackFolder(YDKFromUTF8(pack.c_str()), g_pGalleryManager->GetGalleryFolderPath(),
                                         YDKFromUTF8((pack + ".ycf").c_str()).c_str(), false);
    YSAGalleryItemList items;
    g_pGalleryManager->GetAllItems(items);
    for (const YDKPtr<YSAGalleryItem>& item : items)
    {
        if (!item->IsFixed() && item->IsFolder() &&
            GetGalleryPathLeaf(*item->GetFolders().begin()) == L"Outside-7f3a9c")
            std::abort();
    }
    g_pGalleryManager->Release();
    g_pGalleryManager = nullptr;
    ::nftw((core.Folder() + "/.yorel/gallery").c_str(), &RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    ::nftw((core.Folder() + "/.yorel/app_gallery").c_str(), &RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    return 0;
}
