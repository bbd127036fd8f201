// A gallery store of ItemCount() content items in a three-level tree of
// folders under the gallery folder, each item with its descriptor, content
// and preview, and the index file "gallery.dat" its exit wrote, in a HOME
// of the run's own. BENCH_GALLERY_ITEMS sets fewer items for a quick run.
#pragma once

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "BenchRunHome.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YOSCore.h"
#include "YSAGalleryManager.h"

namespace benchgallery
{
inline int ItemCount()
{
    const char* value = std::getenv("BENCH_GALLERY_ITEMS");
    return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : 5000;
}

inline std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A core of the run's own in a HOME of its own, its services bound with the
// gallery's archive; the store a benchmark makes goes with it.
struct GalleryCore
{
    explicit GalleryCore(const char* name) : home(name)
    {
        ::setenv("YOREL_APPLICATION_DIR", YOREL_STAGE_DIR, 1);
        ::setenv("LANG", "en_US.UTF-8", 1);
        core = CreateCore(2);
        root = core->GetRoot();
        ready = home.Made() && YDKBindCoreServices(root, L"app_gallery.yrf");
    }
    ~GalleryCore()
    {
        if (g_pGalleryManager != nullptr)
            g_pGalleryManager->Release();
        g_pGalleryManager = nullptr;
        YDKReleaseCoreServices();
        root->Release();
        core->Release();
    }
    GalleryCore(const GalleryCore&) = delete;
    GalleryCore& operator=(const GalleryCore&) = delete;

    benchhome::RunHome home;
    YOSCore* core = nullptr;
    YOSRoot* root = nullptr;
    bool ready = false;
};

struct GalleryWorld : GalleryCore
{
    GalleryWorld() : GalleryCore("bench-gallery")
    {
        if (!ready)
            return;
        indexPath = std::string(std::getenv("HOME")) + "/.yorel/app_gallery/gallery.dat";
        Start(false);
        const wchar_t* const words[] = {L"Apple", L"Bear", L"Cello", L"Dune", L"Owl", L"Ferry", L"Goose", L"Harp"};
        const wchar_t* const groups[] = {L"Animals", L"Music", L"Places", L"Plants", L"Tools"};
        const wchar_t* const subs[] = {L"Big", L"Small", L"Odd"};
        const wchar_t* const leaves[] = {L"Red", L"Blue"};
        for (int i = 0; i < ItemCount(); ++i)
        {
            const std::wstring folder =
                std::wstring(L"\\Gallery\\") + groups[i % 5] + L"\\" + subs[i % 3] + L"\\" + leaves[i % 2];
            g_pGalleryManager->_EnsureFolderPath(folder);
            YDKPtr<YSAGalleryItem> item;
            item.Attach(new YSAGalleryItem(1 + i % 7, nullptr, nullptr, false, false));
            item->SetName(std::wstring(words[i % 8]) + L" " + std::to_wstring(i));
            std::ofstream(YDKToUTF8(item->GetContentPath().c_str()), std::ios::binary) << "content " << i;
            std::ofstream(YDKToUTF8((item->GetStorageFolder() + item->GetPreviewFile()).c_str()), std::ios::binary)
                << "preview " << i;
            item->ComputeSignature();
            item->UpdateSortKey();
            item->SetFolders({folder});
            item->SetKeywords({L"keyword", words[(i + 3) % 8]});
            g_pGalleryManager->AddItem(item, true);
            // Written directly: the atomic save's syncs would make the set-up
            // the longest part of the run.
            YDKPtr<YOSIO> io;
            ready = ready && g_oIOFactory->CreateFileIO(&io) &&
                    io->Open(item->GetDescriptorPath().c_str(), YOS_IO_WRITE | YOS_IO_CREATE) &&
                    item->WriteDescriptor(io, nullptr) && io->Close();
        }
        Stop();
        // A first load installs the shipped packs, as a teacher's first start does.
        Start(true);
        expected = g_pGalleryManager->GetItemCount();
        Stop();
        index = Bytes(indexPath);
        ready = ready && !index.empty();
    }
    ~GalleryWorld() { Stop(); }
    // As the program's start makes the store; with `load`, filled from disk.
    void Start(bool load)
    {
        g_pGalleryManager = new YSAGalleryManager();
        g_pGalleryManager->AddTopFolders();
        if (load)
            g_pGalleryManager->_LoadGalleryItems(nullptr);
    }
    // As the program's exit: the store writes its index.
    void Stop()
    {
        if (g_pGalleryManager != nullptr)
            g_pGalleryManager->Release();
        g_pGalleryManager = nullptr;
    }
    // One start, from the index or from the descriptors; its seconds, or -1
    // when the store did not come back whole.
    double Turn(bool fromIndex)
    {
        if (fromIndex)
            std::ofstream(indexPath, std::ios::binary | std::ios::trunc) << index;
        else
            std::remove(indexPath.c_str());
        const auto started = std::chrono::steady_clock::now();
        Start(true);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // A start from the index leaves it; one from the descriptors has none.
        FILE* still = std::fopen(indexPath.c_str(), "rb");
        const bool whole = g_pGalleryManager->GetItemCount() == expected && (still != nullptr) == fromIndex;
        if (still != nullptr)
            std::fclose(still);
        Stop();
        return whole ? seconds : -1;
    }

    std::string indexPath;
    std::string index;
    size_t expected = 0;
};

} // namespace benchgallery
