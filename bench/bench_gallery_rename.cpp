// Renaming a gallery folder that holds 1,000 items in 50 sub-folders (every
// path below rewritten, every descriptor saved whole), beside writing the
// same 1,050 descriptors with the store's writer in the same run. Goal: the
// rename takes at most 1.5 times the reference. BENCH_GALLERY_ITEMS sets
// fewer items for a quick run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "BenchGalleryStore.h"
#include "BenchRatio.h"
#include "YSAGalleryStorage.h"

namespace
{
constexpr int kSubFolders = 50;

int ItemCount()
{
    const char* value = std::getenv("BENCH_GALLERY_ITEMS");
    return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : 1000;
}

// The folder tree a rename tells of, without a window: the store needs a
// tree to make a folder current.
class SilentTree final : public YSAGalleryFolderTreeView
{
public:
    uint32_t AddFolder(const std::wstring&, uint32_t, bool) override { return 1; }
    void RemoveFolder(const std::wstring&) override {}
    void SelectFolder(const std::wstring&) override {}
    void Enable(bool) override {}
};

struct RenameWorld : benchgallery::GalleryCore
{
    RenameWorld() : GalleryCore("bench-gallery-rename")
    {
        if (!ready)
            return;
        g_pGalleryManager = new YSAGalleryManager();
        g_pGalleryManager->AddTopFolders();
        YSA_GALLERY_VIEWS views;
        views.tree = &tree;
        g_pGalleryManager->SetViews(views);
        path = g_pGalleryManager->GetGalleryFolderPath() + L"\\Topics";
        for (int folder = 0; folder < kSubFolders; ++folder)
            g_pGalleryManager->_EnsureFolderPath(path + L"\\Unit " + std::to_wstring(folder));
        for (int i = 0; i < ItemCount() && ready; ++i)
        {
            YDKPtr<YSAGalleryItem> item;
            item.Attach(new YSAGalleryItem(1 + i % 7, nullptr, nullptr, false, false));
            item->SetName(L"Item " + std::to_wstring(i));
            std::ofstream(YDKToUTF8(item->GetContentPath().c_str()), std::ios::binary) << "content " << i;
            item->ComputeSignature();
            item->UpdateSortKey();
            item->SetFolders({path + L"\\Unit " + std::to_wstring(i % kSubFolders)});
            item->SetKeywords({L"keyword", L"word " + std::to_wstring(i % 13)});
            g_pGalleryManager->AddItem(item, true);
            ready = item->Save();
        }
        g_pGalleryManager->GetItems(path.c_str(), below, true, true, false);
        ready = ready && below.size() == static_cast<size_t>(ItemCount() + kSubFolders + 1);
    }
    ~RenameWorld()
    {
        below.clear();
        if (g_pGalleryManager != nullptr)
            g_pGalleryManager->SetViews(YSA_GALLERY_VIEWS());
    }

    // Ours: the folder renamed as the teacher renames it, to and fro.
    bool Rename()
    {
        const std::wstring name = renamed ? L"Topics" : L"Subjects";
        g_pGalleryManager->ShowFolder(path);
        if (!g_pGalleryManager->RenameFolder(name))
            return false;
        path = g_pGalleryManager->GetGalleryFolderPath() + L"\\" + name;
        renamed = !renamed;
        return g_pGalleryManager->GetCurrentPath() == path && g_pGalleryManager->FolderExists(path + L"\\Unit 0");
    }
    // The reference: the descriptors below the folder written again.
    bool Write()
    {
        for (const YDKPtr<YSAGalleryItem>& item : below)
        {
            if (item->GetFolders().size() == 1 && *item->GetFolders().begin() == path)
                continue; // the renamed folder's own descriptor
            if (!YSAWriteWholeFile(item->GetDescriptorPath(),
                                   [&item](YOSIO* io) { return item->WriteDescriptor(io, nullptr); }))
                return false;
        }
        return true;
    }

    SilentTree tree;
    std::wstring path;
    bool renamed = false;
    YSAGalleryItemList below;
};

RenameWorld& TheWorld()
{
    static RenameWorld* world = new RenameWorld();
    return *world;
}

void BM_RenameFolderAgainstWritingItsDescriptors(benchmark::State& state)
{
    RenameWorld& world = TheWorld();
    if (!world.ready)
    {
        state.SkipWithError("no store to rename in");
        return;
    }
    RunRatio(state, [&] { return world.Rename(); }, [&] { return world.Write(); });
    state.counters["items"] = static_cast<double>(world.below.size() - 1);
    state.counters["goal_ratio"] = 1.5;
}
BENCHMARK(BM_RenameFolderAgainstWritingItsDescriptors)->Iterations(5)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
