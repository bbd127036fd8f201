// A gallery store in a process of its own, driven line by line by a test:
// it starts as the program's start does (the store, its top folders, the
// load from the index or the descriptors), builds and edits items on
// command, lists the store, and ends as the program's exit does (the index
// written as the store goes).
//
//   build N     N items with content in a three-level tree, each saved
//   animals     twelve items in "\Gallery\Animals", four of them in its
//               sub-folder "Cats" ("animals 12")
//   edit WORD   every content item gets the keyword and is saved ("saved i")
//   dump        every item but the top folders, in store order ("dumped N")
//   files       each content item's name and the digests of its preview
//               and content files ("file\tname\tpreview\tcontent")
//   export F P  the gallery folder's item, then folder F with its subtree,
//               exported as the pack P ("order\ti\tname\tfolder|content"
//               a line, then "exported 0|1")
//   import P    the pack P imported as a user imports it ("imported 0|1")
//   quit        "writing index", the store released, "bye"
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "YDKMD5.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YOSCore.h"
#include "YSAGalleryManager.h"

namespace
{
std::string PeerIndexPath()
{
    return std::string(std::getenv("HOME")) + "/.yorel/app_gallery/gallery.dat";
}

bool PeerExists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

std::string PeerJoin(const YSAStringSet& set)
{
    std::string text;
    for (const std::wstring& entry : set)
        text += (text.empty() ? "" : "|") + YDKToUTF8(entry.c_str());
    return text;
}

void Build(int count)
{
    const wchar_t* const words[] = {L"Apfel", L"Bär", L"Cello", L"Düne", L"Eule", L"Fähre", L"Gans", L"Harfe"};
    const wchar_t* const groups[] = {L"Animals", L"Music", L"Places", L"Plants", L"Tools"};
    const wchar_t* const subs[] = {L"Big", L"Small", L"Odd"};
    const wchar_t* const leaves[] = {L"Red", L"Blue"};
    const wchar_t* const keywords[] = {L"alpha", L"Beta", L"gamma", L"Delta", L"epsilon", L"Zeta"};
    for (int i = 0; i < count; ++i)
    {
        const std::wstring name = std::wstring(words[i % 8]) + L" " + std::to_wstring(i);
        const int32_t type = 1 + i % 7;
        YSAStringSet folders{std::wstring(L"\\Gallery\\") + groups[i % 5] + L"\\" + subs[i % 3] + L"\\" +
                             leaves[i % 2]};
        if (i % 4 == 0)
            folders.insert(g_pGalleryManager->GetImportsFolderPath() + L"\\Box");
        for (const std::wstring& folder : folders)
            g_pGalleryManager->_EnsureFolderPath(folder);
        YDKPtr<YSAGalleryItem> item;
        item.Attach(new YSAGalleryItem(type, nullptr, nullptr, false, false));
        item->SetName(name);
        std::ofstream(YDKToUTF8(item->GetContentPath().c_str()), std::ios::binary)
            << "content " << i << " of " << YDKToUTF8(name.c_str());
        std::ofstream(YDKToUTF8((item->GetStorageFolder() + item->GetPreviewFile()).c_str()), std::ios::binary)
            << "preview " << i;
        item->ComputeSignature();
        item->UpdateSortKey();
        item->SetFolders(folders);
        item->SetKeywords({keywords[i % 6], keywords[(i + 1) % 6]});
        g_pGalleryManager->AddItem(item, true);
        item->Save();
    }
    std::printf("built %d\n", count);
}

void Animals()
{
    const std::wstring animals = g_pGalleryManager->GetGalleryFolderPath() + L"\\Animals";
    const wchar_t* const names[] = {L"Ant", L"Bear", L"Cow", L"Dog", L"Eel", L"Fox",
                                    L"Goat", L"Hen", L"Lion", L"Lynx", L"Puma", L"Tiger"};
    for (int i = 0; i < 12; ++i)
    {
        const std::wstring folder = i < 8 ? animals : animals + L"\\Cats";
        g_pGalleryManager->_EnsureFolderPath(folder);
        YDKPtr<YSAGalleryItem> item;
        item.Attach(new YSAGalleryItem(1 + i % 2, nullptr, nullptr, false, false));
        item->SetName(names[i]);
        std::ofstream(YDKToUTF8(item->GetContentPath().c_str()), std::ios::binary)
            << "the lesson of " << YDKToUTF8(names[i]);
        std::ofstream(YDKToUTF8((item->GetStorageFolder() + item->GetPreviewFile()).c_str()), std::ios::binary)
            << "the picture of " << YDKToUTF8(names[i]);
        item->ComputeSignature();
        item->UpdateSortKey();
        item->SetFolders({folder});
        item->SetKeywords({L"animal", i < 8 ? L"farm" : L"cat"});
        g_pGalleryManager->AddItem(item, true);
        item->Save();
    }
    std::printf("animals 12\n");
}

std::string PeerDigest(const std::wstring& path)
{
    std::ifstream in(YDKToUTF8(path.c_str()), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    YDKMD5 digest;
    digest.Init();
    digest.Update(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    YSA_ITEM_SIGNATURE sum{};
    digest.Final(sum.bytes);
    return in ? YDKToUTF8(YSASignatureText(sum).c_str()) : std::string("none");
}

void Files()
{
    YSAGalleryItemList items;
    g_pGalleryManager->GetAllItems(items);
    for (const YDKPtr<YSAGalleryItem>& item : items)
    {
        if (item->IsFolder())
            continue;
        std::printf("file\t%s\t%s\t%s\n", YDKToUTF8(item->GetName().c_str()).c_str(),
                    PeerDigest(item->GetStorageFolder() + item->GetPreviewFile()).c_str(),
                    PeerDigest(item->GetContentPath()).c_str());
    }
    std::printf("files\n");
}

void Export(const std::string& arguments)
{
    const size_t blank = arguments.find(' ');
    const std::wstring folder = YDKFromUTF8(arguments.substr(0, blank).c_str());
    const std::wstring pack = YDKFromUTF8(arguments.substr(blank + 1).c_str());
    YSA_GALLERY_EXPORT* request = new YSA_GALLERY_EXPORT{pack, folder, {}};
    // The top folder first: a pack leaves a gap for it.
    YSAGalleryItemList all;
    g_pGalleryManager->GetAllItems(all);
    for (const YDKPtr<YSAGalleryItem>& item : all)
    {
        if (item->IsFixed() && *item->GetFolders().begin() == g_pGalleryManager->GetGalleryFolderPath())
            request->items.push_back(item);
    }
    g_pGalleryManager->GetItems(folder.c_str(), request->items, true, true, false);
    for (size_t i = 0; i < request->items.size(); ++i)
        std::printf("order\t%zu\t%s\t%s\n", i, YDKToUTF8(request->items[i]->GetName().c_str()).c_str(),
                    request->items[i]->IsFolder() ? "folder" : "content");
    std::printf("exported %u\n", g_pGalleryManager->_ExportContentFiles(request));
}

void Edit(const std::string& word)
{
    YSAGalleryItemList items;
    g_pGalleryManager->GetAllItems(items);
    int saved = 0;
    for (const YDKPtr<YSAGalleryItem>& item : items)
    {
        if (item->IsFolder())
            continue;
        YSAStringSet keywords = item->GetKeywords();
        keywords.insert(YDKFromUTF8(word.c_str()));
        item->SetKeywords(keywords);
        item->Save();
        std::printf("saved %d\n", ++saved);
        std::fflush(stdout);
    }
    std::printf("edited %d\n", saved);
}

void Dump()
{
    YSAGalleryItemList items;
    g_pGalleryManager->GetAllItems(items);
    int listed = 0;
    for (const YDKPtr<YSAGalleryItem>& item : items)
    {
        if (item->IsFixed())
            continue;
        std::printf("item\t%d\t%s\t%s\t%s\t%s\t%s\n", item->GetType(),
                    YDKToUTF8(item->GetSignatureText().c_str()).c_str(), YDKToUTF8(item->GetName().c_str()).c_str(),
                    YDKToUTF8(item->GetDescriptorFile().c_str()).c_str(), PeerJoin(item->GetFolders()).c_str(),
                    PeerJoin(item->GetKeywords()).c_str());
        ++listed;
    }
    std::printf("dumped %d\n", listed);
}
} // namespace

int main()
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    YOSCore* core = CreateCore(2);
    YOSRoot* root = core->GetRoot();
    if (!YDKBindCoreServices(root, L"app_gallery.yrf"))
    {
        std::printf("no archive\n");
        return 1;
    }
    const bool hadIndex = PeerExists(PeerIndexPath());
    g_pGalleryManager = new YSAGalleryManager();
    g_pGalleryManager->AddTopFolders();
    g_pGalleryManager->_LoadGalleryItems(nullptr);
    std::printf("loaded %zu %s\n", g_pGalleryManager->GetItemCount() - 5,
                hadIndex && PeerExists(PeerIndexPath()) ? "index" : "descriptors");
    std::string line;
    while (std::getline(std::cin, line))
    {
        if (line.rfind("build ", 0) == 0)
            Build(std::atoi(line.c_str() + 6));
        else if (line.rfind("edit ", 0) == 0)
            Edit(line.substr(5));
        else if (line == "animals")
            Animals();
        else if (line == "files")
            Files();
        else if (line.rfind("export ", 0) == 0)
            Export(line.substr(7));
        else if (line.rfind("import ", 0) == 0)
            std::printf("imported %u\n", g_pGalleryManager->_ImportContentFiles(
                                              new YSA_GALLERY_IMPORT{false, {YDKFromUTF8(line.substr(7).c_str())}}));
        else if (line == "dump")
            Dump();
        else if (line == "quit")
            break;
    }
    std::printf("writing index\n");
    g_pGalleryManager->Release();
    std::printf("bye\n");
    YDKReleaseCoreServices();
    root->Release();
    core->Release();
    return 0;
}
